#include "run/start_skin.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "platform/linux/linux.h"

namespace fs = std::filesystem;

namespace {

bool IsPlainName(const std::string& skin) {
  return skin.find('/') == std::string::npos && skin != "." && skin != "..";
}

bool NamedSkins(const fs::path& folder) {
  return EqualsNoCase(Utf8ToUtf16(folder.filename().string()), u"skins");
}

// The skins of `from` beside the linked one, so that the menu still offers them.
void LinkOtherSkins(const fs::path& from, const fs::path& to, const std::string& taken) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(ec) || EqualsNoCase(Utf8ToUtf16(name), Utf8ToUtf16(taken))) continue;
    std::error_code link_ec;
    fs::create_directory_symlink(fs::canonical(entry.path(), link_ec), to / name, link_ec);
  }
}

bool MakePrivateFolder(const fs::path& skin_folder, StartSkin& out, std::string& error) {
  char pattern[] = "/tmp/tessel2-run-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = "cannot make a temporary item folder";
    return false;
  }
  out.private_folder = pattern;
  const fs::path skins = fs::path(pattern) / "skins";
  std::error_code ec;
  fs::create_directory(skins, ec);
  if (!ec) fs::create_directory_symlink(skin_folder, skins / out.name, ec);
  if (ec) {
    error = "cannot reach the skin folder " + skin_folder.string() + ": " + ec.message();
    RemoveStartSkinFolder(out);
    return false;
  }
  LinkOtherSkins(fs::path(linux_backend::ItemFolder()) / "skins", skins, out.name);
  linux_backend::SetItemFolder(pattern);
  return true;
}

}  // namespace

bool FindStartSkin(const std::string& skin, StartSkin& out, std::string& error) {
  out = StartSkin{};
  std::error_code ec;
  const fs::path as_path(skin);
  const bool in_item_folder = fs::is_directory(fs::path(linux_backend::ItemFolder()) / "skins" / skin, ec);
  if (IsPlainName(skin) && (in_item_folder || !fs::exists(as_path, ec))) {
    out.name = skin;
    return true;
  }
  fs::path folder = as_path;
  if (fs::is_regular_file(as_path, ec)) {
    if (!EqualsNoCase(Utf8ToUtf16(as_path.filename().string()), u"skin.xml")) {
      error = skin + ": a skin's file is named skin.xml; give its folder or that file";
      return false;
    }
    folder = as_path.has_parent_path() ? as_path.parent_path() : fs::path(".");
  }
  if (!fs::is_directory(folder, ec)) {
    error = "no skin folder " + skin;
    return false;
  }
  folder = fs::canonical(folder, ec);
  if (ec || folder.filename().empty()) {
    error = "cannot reach the skin folder " + skin;
    return false;
  }
  out.name = folder.filename().string();
  if (NamedSkins(folder.parent_path())) {
    linux_backend::SetItemFolder(folder.parent_path().parent_path().string());
    return true;
  }
  return MakePrivateFolder(folder, out, error);
}

void RemoveStartSkinFolder(StartSkin& skin) {
  if (skin.private_folder.empty()) return;
  std::error_code ec;
  // The links go; the skins they point to stay.
  fs::remove_all(skin.private_folder, ec);
  skin.private_folder.clear();
}
