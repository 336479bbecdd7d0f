// tessel2 render: paints a skin as the Today screen shows it, into a PNG.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "item/render/render.h"
#include "platform/canvas.h"
#include "item/text.h"
#include "platform/clock.h"
#include "platform/linux/canvas_tools.h"
#include "platform/linux/linux.h"
#include "platform/shell.h"
#include "render_pipeline.h"

namespace {

struct RenderArgs {
  std::string skin;
  std::string item_dir;
  std::string registry;
  std::string now;
  std::string screen;
  std::string dpi;
  std::string watermark;
  std::string output;
  bool selected = false;
  bool sheet = false;
};

std::optional<int> ParseInt(const std::string& s, int lo, int hi) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// YYYY-MM-DDTHH:MM:SS, a valid local time.
std::optional<SystemTime> ParseNow(const std::string& s) {
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' ||
      s[16] != ':')
    return std::nullopt;
  const auto year = ParseInt(s.substr(0, 4), 1601, 9999);
  const auto month = ParseInt(s.substr(5, 2), 1, 12);
  const auto day = ParseInt(s.substr(8, 2), 1, 31);
  const auto hour = ParseInt(s.substr(11, 2), 0, 23);
  const auto minute = ParseInt(s.substr(14, 2), 0, 59);
  const auto second = ParseInt(s.substr(17, 2), 0, 59);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  SystemTime t;
  t.year = static_cast<std::uint16_t>(*year);
  t.month = static_cast<std::uint16_t>(*month);
  t.day = static_cast<std::uint16_t>(*day);
  t.hour = static_cast<std::uint16_t>(*hour);
  t.minute = static_cast<std::uint16_t>(*minute);
  t.second = static_cast<std::uint16_t>(*second);
  std::uint64_t ticks = 0;
  if (!platform::SystemTimeToTicks(t, ticks) || !platform::TicksToSystemTime(ticks, t)) return std::nullopt;
  if (t.day != *day) return std::nullopt;  // 31 February and the like
  return t;
}

int Fail(const std::string& message) {
  std::cerr << "tessel2 render: " << message << "\n";
  return 1;
}

int Render(const RenderArgs& a, const std::vector<std::string>& extras) {
  if (!extras.empty()) return Fail("unknown argument \"" + extras.front() + "\" (see tessel2 render --help)");
  if (a.skin.empty()) return Fail("no SKIN given (a skin name or a skin folder)");

  int dpi = 96, width = 240, height = 320;
  const bool have_dpi = !a.dpi.empty(), have_screen = !a.screen.empty();
  if (have_dpi) {
    const auto v = ParseInt(a.dpi, 24, 960);
    if (!v) return Fail("--dpi wants a number from 24 to 960, not \"" + a.dpi + "\"");
    dpi = *v;
  }
  if (have_screen) {
    const auto x = a.screen.find_first_of("xX");
    const auto w = x == std::string::npos ? std::nullopt : ParseInt(a.screen.substr(0, x), 16, 4096);
    const auto h = x == std::string::npos ? std::nullopt : ParseInt(a.screen.substr(x + 1), 16, 4096);
    if (!w || !h) return Fail("--screen wants WIDTHxHEIGHT, such as 240x320, not \"" + a.screen + "\"");
    width = *w;
    height = *h;
    // A VGA screen is a 192-dpi one.
    if (!have_dpi) dpi = std::min(width, height) >= 480 ? 192 : 96;
  } else {
    width = 240 * dpi / 96;
    height = 320 * dpi / 96;
  }
  std::optional<SystemTime> now;
  if (!a.now.empty()) {
    now = ParseNow(a.now);
    if (!now) return Fail("--now wants YYYY-MM-DDTHH:MM:SS, not \"" + a.now + "\"");
  }
  if (!a.item_dir.empty()) {
    if (!std::filesystem::is_directory(a.item_dir)) return Fail("--item-dir: no folder " + a.item_dir);
    linux_backend::SetItemFolder(a.item_dir);
  }
  if (!a.registry.empty()) {
    if (!std::filesystem::is_regular_file(a.registry)) return Fail("--registry: no file " + a.registry);
    linux_backend::SetRegistryFile(a.registry);
  }
  if (now) linux_backend::SetClockStart(*now, false);
  linux_backend::SetScreenDpi(dpi);

  TodayBackground background;
  background.selected = a.selected;
  background.screen_height = height;
  if (!a.watermark.empty()) {
    // A host path; the backend would take a relative one as a device path.
    std::error_code ec;
    const std::string host = std::filesystem::absolute(a.watermark, ec).string();
    background.watermark = platform::LoadImageFile(Utf8ToUtf16(host));
    if (!background.watermark) return Fail("--watermark: cannot read the picture " + a.watermark);
  }

  std::string error;
  if (!StartItem(a.skin, error)) {
    if (background.watermark) platform::ReleaseBitmap(background.watermark);
    FinishItem();
    return Fail(error);
  }
  CanvasHandle canvas = a.sheet ? PaintSheet(width, background) : PaintItem(width, background);
  const std::string output = a.output.empty() ? "tessel2-render.png" : a.output;
  int status = 0;
  if (!canvas) {
    status = Fail("cannot make a picture of " + std::to_string(width) + " x " + std::to_string(TotalHeight()));
  } else if (!linux_backend::WriteCanvasPng(canvas, output, error)) {
    status = Fail("cannot write " + output + ": " + error);
  } else {
    std::cout << output << ": " << platform::CanvasWidth(canvas) << "x" << platform::CanvasHeight(canvas) << "\n";
  }
  platform::DestroyCanvas(canvas);
  if (background.watermark) platform::ReleaseBitmap(background.watermark);
  FinishItem();
  return status;
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  static RenderArgs args;
  auto* cmd = app.add_subcommand(
      "render",
      "Paint SKIN as the Today screen shows it and write a PNG as wide as the\n"
      "screen and as high as the item. Under the rows lies the emulated Today\n"
      "background: a blue gradient from #102850 at the screen's top to #3C7CB4\n"
      "at its bottom, a --watermark picture (tiled), or with --selected the\n"
      "highlight colour #3366CC. Before painting, the item starts as on the\n"
      "device: skin load, state samples, text fields, month grid.");
  cmd->allow_extras();
  cmd->add_option("SKIN", args.skin, "Skin name (a folder under the item folder's skins/) or a skin folder");
  cmd->add_option("--item-dir", args.item_dir, "Item folder holding skins/ (default: $TESSEL2_HOME, the installed data, the source tree)");
  cmd->add_option("--registry", args.registry, "Registry file with the device's state values");
  cmd->add_option("--now", args.now, "Local time to show, YYYY-MM-DDTHH:MM:SS (default: the host's clock)");
  cmd->add_option("--screen", args.screen,
                  "Screen size WIDTHxHEIGHT (default 240x320, or 480x640 at --dpi 192; a screen 480 or more "
                  "on both sides is a 192-dpi one)");
  cmd->add_option("--dpi", args.dpi, "Vertical screen resolution (default 96)");
  cmd->add_flag("--selected", args.selected, "Paint the item as selected on the Today screen");
  cmd->add_flag("--sheet", args.sheet, "Write every page of every row side by side, labelled, instead");
  cmd->add_option("--watermark", args.watermark, "Today background picture, tiled from the top-left");
  cmd->add_option("-o,--output", args.output, "PNG file to write (default tessel2-render.png)");
  cmd->callback([cmd] { g_exit_code = Render(args, cmd->remaining()); });
}
