#include "run/start_skin.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "platform/linux/linux.h"

namespace fs = std::filesystem;

bool FindStartSkin(const std::string& skin, StartSkin& out, std::string& error) {
  out = StartSkin{};
  std::error_code ec;
  const fs::path as_path(skin);
  const bool in_item_folder = fs::is_directory(fs::path(linux_backend::ItemFolder()) / "skins" / skin, ec);
  if (IsPlainSkinName(skin) && (in_item_folder || !fs::exists(as_path, ec))) {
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
  return ReachSkinFolder(folder, out, error);
}

