#include "apps/desktop/skin_folder.h"

#include <stdlib.h>

#include <system_error>

#include "base/text.h"
#include "platform/linux/linux.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

bool IsPlainSkinName(const std::string& skin) {
  return !skin.empty() && skin.find('/') == std::string::npos && skin != "." && skin != "..";
}

bool ReachSkinFolder(const fs::path& folder, ReachedSkin& out, std::string& error) {
  out = ReachedSkin{};
  out.name = folder.filename().string();
  if (EqualsNoCase(Utf8ToUtf16(folder.parent_path().filename().string()), u"skins")) {
    linux_backend::SetItemFolder(folder.parent_path().parent_path().string());
    return true;
  }
  char pattern[] = "/tmp/tessel2-skin-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = "cannot make a temporary item folder";
    return false;
  }
  out.private_folder = pattern;
  const fs::path skins = fs::path(pattern) / "skins";
  std::error_code ec;
  fs::create_directory(skins, ec);
  if (!ec) fs::create_directory_symlink(folder, skins / out.name, ec);
  if (ec) {
    error = "cannot reach the skin folder " + folder.string() + ": " + ec.message();
    RemovePrivateItemFolder(out);
    return false;
  }
  LinkOtherSkins(fs::path(linux_backend::ItemFolder()) / "skins", skins, out.name);
  linux_backend::SetItemFolder(pattern);
  return true;
}

void RemovePrivateItemFolder(ReachedSkin& skin) {
  if (skin.private_folder.empty()) return;
  std::error_code ec;
  fs::remove_all(skin.private_folder, ec);
  skin.private_folder.clear();
}
