// tessel2 check: the skin author's diagnostics, one line per finding in the
// style of a compiler, or as JSON.
#include <filesystem>
#include <iostream>
#include <string>

#include "apps/desktop/item_options.h"
#include "base/text.h"
#include "commands.h"
#include "platform/linux/linux.h"
#include "tools/check/check.h"

namespace {

struct CheckArgs {
  std::string skin;
  std::string screen;  // as render and run take them
  std::string dpi;
  std::string format = "text";
};

int Check(const CheckArgs& args) {
  // The screen the other commands emulate for the same options.
  ItemScreen screen;
  std::string error;
  if (!ResolveItemScreen(args.screen, args.dpi, screen, error)) {
    std::cerr << "tessel2 check: " << error << "\n";
    return 1;
  }
  check::CheckOptions options;
  options.screen_width = screen.width;
  options.screen_height = screen.height;
  options.dpi = screen.dpi;
  // Icon sizes follow the resolution, as on the device.
  linux_backend::SetScreenDpi(screen.dpi);

  std::error_code ec;
  std::filesystem::path file = args.skin;
  if (std::filesystem::is_directory(file, ec)) file /= "skin.xml";
  // The files seam takes a relative path as one on the device.
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec).lexically_normal();
  const std::string shown = file.string();
  std::vector<check::Diagnostic> found;
  if (ec || !check::CheckSkinFile(Utf8ToUtf16(absolute.string()), shown,
                                  Utf8ToUtf16(absolute.parent_path().string()), options, found)) {
    std::cerr << "tessel2 check: cannot open the skin file " << shown << "\n";
    return 1;
  }

  if (args.format == "json") {
    std::cout << check::FormatJson(found) << "\n";
  } else {
    for (const check::Diagnostic& d : found) std::cout << check::FormatText(d) << "\n";
    int counts[3] = {};
    for (const check::Diagnostic& d : found) ++counts[static_cast<int>(d.severity)];
    auto count = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    if (!found.empty())
      std::cerr << count(counts[2], "error") << ", " << count(counts[1], "warning") << ", "
                << count(counts[0], "note") << "\n";
  }
  return check::HasErrors(found) ? 1 : 0;
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand(
      "check",
      "Report everything in SKIN that the item reads differently from what it most\n"
      "likely means: words that line breaks glue together, attributes it never\n"
      "sees, values it reads otherwise, misnested elements, missing files, unknown\n"
      "fields, items outside their row or the screen. One line each, as\n"
      "FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE]. Exit status 1 when there is an\n"
      "error, else 0.");
  static CheckArgs args;
  cmd->add_option("SKIN", args.skin, "Skin folder (holding skin.xml) or skin file")->required();
  cmd->add_option("--screen", args.screen,
                  "Screen size WIDTHxHEIGHT (default 240x320, or 480x640 at --dpi 192; a screen 480 or more "
                  "on both sides is a 192-dpi one)");
  cmd->add_option("--dpi", args.dpi,
                  "Vertical screen resolution, 24 to 960 (default 96); sets the height of rows that give "
                  "none and the icon sizes");
  cmd->add_option("--format", args.format, "Output: text, or json (a list of {file, line, column, "
                                           "severity, code, message})")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));
  cmd->callback([] { g_exit_code = Check(args); });
}
