#include "tools/pack/packages.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace pack {
namespace {

// The header every package of ours shares: provider and the Windows CE
// versions of Pocket PC 2003 and later.
Package NewPackage(std::string app_name, std::uint32_t processor, std::string install_dir) {
  Package p;
  p.app_name = std::move(app_name);
  p.provider = kProvider;
  p.processor = processor;
  p.min_major = kMinCeMajor;
  p.min_minor = kMinCeMinor;
  p.max_major = kMaxCeMajor;
  p.max_minor = kMaxCeMinor;
  p.install_dir = std::move(install_dir);
  return p;
}

// Every file under `root`, hidden ones left out, sorted so that a package
// is the same for the same folder; each goes to `device_folder` and the
// relative folder beneath it.
bool AddTree(const fs::path& root, const std::string& device_folder, std::uint32_t flags,
             Package& out, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) found.push_back(it->path());
  }
  if (ec) {
    error = "cannot read the folder " + root.string() + ": " + ec.message();
    return false;
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& file : found) {
    std::string folder = device_folder;
    for (const fs::path& part : file.parent_path().lexically_relative(root))
      if (part != ".") {
        folder += '\\';
        folder += part.string();
      }
    out.files.push_back({file.string(), folder, file.filename().string(), flags});
  }
  return true;
}

}  // namespace

bool BuildItemPackage(const std::string& libraries, const std::string& skins, Package& out,
                      std::string& error) {
  const fs::path item = fs::path(libraries) / "tessel2.dll";
  const fs::path setup = fs::path(libraries) / "tesselsetup.dll";
  std::error_code ec;
  for (const fs::path& lib : {item, setup}) {
    if (!fs::is_regular_file(lib, ec)) {
      error = "the libraries folder " + libraries + " has no " + lib.filename().string() +
              " (it needs tessel2.dll and tesselsetup.dll)";
      return false;
    }
  }
  std::uint32_t item_processor = 0, setup_processor = 0;
  std::string item_machine, setup_machine;
  if (!ProcessorOfLibrary(item.string(), item_processor, item_machine, error) ||
      !ProcessorOfLibrary(setup.string(), setup_processor, setup_machine, error))
    return false;
  if (item_processor != setup_processor) {
    error = "tessel2.dll is built for " + item_machine + " but tesselsetup.dll for " + setup_machine;
    return false;
  }
  if (!fs::is_directory(skins, ec)) {
    error = "no skins folder at " + skins;
    return false;
  }

  Package p = NewPackage(kAppName, item_processor, kInstallDir);
  p.setup_library = setup.string();
  p.files.push_back({item.string(), kInstallDir, "tessel2.dll", kFileAlwaysOverwrite | kFileDoNotSkip});
  if (!AddTree(skins, std::string(kInstallDir) + "\\skins", kFileAlwaysOverwrite | kFileWarnIfSkipped,
               p, error))
    return false;
  if (p.files.size() == 1) {
    error = "the skins folder " + skins + " holds no files";
    return false;
  }

  // The Today screen's registration of a custom item.
  auto dword = [&](const char* name, std::uint32_t v) {
    RegistryValue r;
    r.key = kTodayItemKey;
    r.name = name;
    r.type = kRegDword;
    r.number = v;
    p.registry.push_back(r);
  };
  RegistryValue dll;
  dll.key = kTodayItemKey;
  dll.name = "DLL";
  dll.text = "%InstallDir%\\tessel2.dll";
  dll.substitute = true;
  p.registry.push_back(dll);
  dword("Type", 4);           // tlitCustom
  dword("Enabled", 1);        // shown on the Today screen
  dword("Options", 1);        // an options dialog, export 241
  dword("Selectability", 2);  // the item handles its own selection
  dword("Order", 10);         // below the built-in items
  out = std::move(p);
  return true;
}

bool BuildSkinPackage(const std::string& skin, Package& out, std::string& error) {
  std::error_code ec;
  fs::path folder = fs::path(skin).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  if (!fs::is_directory(folder, ec)) {
    error = skin + " is not a skin folder";
    return false;
  }
  const std::string name = folder.filename().string();
  std::string app_name = kAppName;
  app_name += " skin ";
  app_name += name;
  std::string install_dir = kInstallDir;
  install_dir += "\\skins\\";
  install_dir += name;
  Package p = NewPackage(std::move(app_name), kProcessorNone, std::move(install_dir));
  if (!AddTree(folder, p.install_dir, kFileAlwaysOverwrite | kFileWarnIfSkipped, p, error))
    return false;
  out = std::move(p);
  return true;
}

}  // namespace pack
