// tessel2 pack and tessel2 pack-skin: installation packages for the device's
// CAB installer.
#include <filesystem>
#include <iostream>
#include <string>

#include "apps/desktop/item_options.h"
#include "base/text.h"
#include "check_options.h"
#include "commands.h"
#include "platform/linux/linux.h"
#include "tools/check/check.h"
#include "tools/pack/packages.h"

namespace fs = std::filesystem;

namespace {

struct PackArgs {
  std::string libraries;
  std::string skins;
  std::string output = "Tessel2.cab";
};

struct PackSkinArgs {
  std::string skin;
  std::string output;
  std::string screen;  // the screen the check takes, as check takes it
  std::string dpi;
};

// A device folder as the owner sees it: %CE1% is \Program Files.
std::string Shown(const std::string& folder) {
  return folder.rfind("%CE1%", 0) == 0 ? "\\Program Files" + folder.substr(5) : folder;
}

void Report(const pack::Package& p, const std::string& output) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const pack::PackageFile& f : p.files) total += fs::file_size(f.source, ec);
  std::cout << "Wrote " << output << ": \"" << p.app_name << "\" for "
            << pack::ProcessorName(p.processor) << ", Windows CE " << p.min_major << "."
            << p.min_minor << " to " << p.max_major << "." << p.max_minor << "\n";
  std::cout << "  " << p.files.size() << " file" << (p.files.size() == 1 ? "" : "s") << " ("
            << total << " bytes) into " << Shown(p.install_dir) << " (%InstallDir%)\n";
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const pack::PackageFile& f = p.files[i];
    std::cout << "    " << pack::StoredName(f.name, static_cast<int>(i + 1)) << "  "
              << Shown(f.folder) << "\\" << f.name << "\n";
  }
  if (!p.setup_library.empty())
    std::cout << "  setup library " << fs::path(p.setup_library).filename().string() << " as "
              << pack::StoredName(fs::path(p.setup_library).filename().string(),
                                  pack::kSetupLibraryNumber)
              << "\n";
  for (const pack::RegistryValue& v : p.registry) {
    std::cout << "  registry HKLM\\" << v.key << " \"" << v.name << "\" = ";
    if (v.type == pack::kRegDword)
      std::cout << v.number << "\n";
    else
      std::cout << "\"" << v.text << "\"\n";
  }
}

int Pack(const PackArgs& args) {
  const std::string skins =
      args.skins.empty() ? (fs::path(args.libraries) / "skins").string() : args.skins;
  pack::Package package;
  std::string error;
  if (!pack::BuildItemPackage(args.libraries, skins, package, error) ||
      !pack::WriteCabinet(package, args.output, error)) {
    std::cerr << "tessel2 pack: " << error << "\n";
    return 1;
  }
  Report(package, args.output);
  return 0;
}

// The checker's findings for the skin on the screen; false when it cannot
// read the skin file.
bool CheckSkin(const fs::path& folder, const ItemScreen& screen, std::vector<check::Diagnostic>& found) {
  const check::CheckOptions options = CheckOptionsOn(screen);
  linux_backend::SetScreenDpi(screen.dpi);
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  if (ec) return false;
  const fs::path file = folder / "skin.xml";
  return check::CheckSkinFile(Utf8ToUtf16((absolute / "skin.xml").string()), file.string(),
                              Utf8ToUtf16(absolute.string()), options, found);
}

int PackSkin(const PackSkinArgs& args) {
  std::error_code ec;
  fs::path folder = fs::path(args.skin).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  if (!fs::is_directory(folder, ec)) {
    std::cerr << "tessel2 pack-skin: " << args.skin << " is not a skin folder\n";
    return 1;
  }
  ItemScreen screen;
  std::string error;
  if (!ResolveItemScreen(args.screen, args.dpi, screen, error)) {
    std::cerr << "tessel2 pack-skin: " << error << "\n";
    return 1;
  }
  std::vector<check::Diagnostic> found;
  if (!CheckSkin(folder, screen, found)) {
    std::cerr << "tessel2 pack-skin: cannot open the skin file " << (folder / "skin.xml").string()
              << "\n";
    return 1;
  }
  if (check::HasErrors(found)) {
    int errors = 0;
    for (const check::Diagnostic& d : found)
      if (d.severity == check::Severity::error) {
        std::cerr << check::FormatText(d) << "\n";
        ++errors;
      }
    std::cerr << "tessel2 pack-skin: " << folder.string() << " has " << errors << " error"
              << (errors == 1 ? "" : "s") << " on a " << screen.width << "x" << screen.height
              << " screen at " << screen.dpi
              << " dpi (tessel2 check shows all findings; --screen and --dpi check for another "
                 "screen); nothing packed\n";
    return 1;
  }
  const std::string output =
      args.output.empty() ? folder.filename().string() + ".cab" : args.output;
  pack::Package package;
  if (!pack::BuildSkinPackage(folder.string(), package, error) ||
      !pack::WriteCabinet(package, output, error)) {
    std::cerr << "tessel2 pack-skin: " << error << "\n";
    return 1;
  }
  Report(package, output);
  return 0;
}

}  // namespace

void AddPackCommands(CLI::App& app) {
  auto* pack_cmd = app.add_subcommand(
      "pack",
      "Build the installation package for the device's CAB installer: tessel2.dll\n"
      "into \\Program Files\\Tessel2, the skins into its skins folder, tesselsetup.dll\n"
      "as the package's setup library, and the Today screen's registration of the\n"
      "item. The processor comes from the libraries' machine type.");
  static PackArgs pack_args;
  pack_cmd->add_option("--libraries", pack_args.libraries,
                       "Folder holding tessel2.dll and tesselsetup.dll (and skins/, unless --skins)")
      ->required();
  pack_cmd->add_option("--skins", pack_args.skins, "Folder of skin folders (default: LIBRARIES/skins)");
  pack_cmd->add_option("-o,--output", pack_args.output, "Package to write")->capture_default_str();
  pack_cmd->callback([] { g_exit_code = Pack(pack_args); });

  auto* skin_cmd = app.add_subcommand(
      "pack-skin",
      "Pack one skin folder as a CAB that installs it into the item's skins folder\n"
      "(\\Program Files\\Tessel2\\skins\\NAME). The skin is checked first; a skin with\n"
      "errors is refused.");
  static PackSkinArgs skin_args;
  skin_cmd->add_option("SKIN", skin_args.skin, "Skin folder (holding skin.xml)")->required();
  skin_cmd->add_option("-o,--output", skin_args.output, "Package to write (default: NAME.cab)");
  skin_cmd->add_option("--screen", skin_args.screen,
                       "Screen the skin is checked on, WIDTHxHEIGHT, as tessel2 check takes it");
  skin_cmd->add_option("--dpi", skin_args.dpi, "Vertical resolution of that screen (default 96)");
  skin_cmd->callback([] { g_exit_code = PackSkin(skin_args); });
}
