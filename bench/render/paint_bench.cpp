// One paint of a shipped skin as the item window makes it (background fill,
// rows, copy to the screen) against the floor: filling a surface of the same
// size once and copying it.
#include <benchmark/benchmark.h>

#include <string>

#include "apps/desktop/render_pipeline.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "platform/canvas.h"
#include "platform/linux/canvas_tools.h"
#include "platform/linux/linux.h"
#include "tests/support/shipped_skins.h"

namespace {

// Loads a skin once; later calls with the same skin keep it.
int Start(const std::string& skin, int dpi) {
  static std::string loaded;
  if (loaded != skin) {
    UseShippedSkinsAt(ShippedSkinsTime());
    linux_backend::SetScreenDpi(dpi);
    std::string error;
    if (!StartItem(skin, error)) return 0;
    loaded = skin;
  }
  return TotalHeight();
}

void Paint(benchmark::State& state, const std::string& skin, int width, int dpi) {
  const int height = Start(skin, dpi);
  if (height == 0) {
    state.SkipWithError("skin not found");
    return;
  }
  CanvasHandle screen = platform::CreateCanvas(width, height);
  TodayBackground background;
  background.selected = true;
  for (auto _ : state) {
    CanvasHandle canvas = platform::CreateCanvas(width, height);
    PaintTodayBackground(canvas, width, height, background);
    PaintRows(canvas, width);
    linux_backend::CopyCanvas(screen, 0, 0, canvas, Rect{0, 0, width, height});
    platform::DestroyCanvas(canvas);
  }
  platform::DestroyCanvas(screen);
  state.counters["height"] = height;
}

void Floor(benchmark::State& state, const std::string& skin, int width, int dpi) {
  const int height = Start(skin, dpi);
  CanvasHandle screen = platform::CreateCanvas(width, height);
  for (auto _ : state) {
    CanvasHandle canvas = platform::CreateCanvas(width, height);
    platform::FillRect(canvas, Rect{0, 0, width, height}, 0x00CC6633);
    linux_backend::CopyCanvas(screen, 0, 0, canvas, Rect{0, 0, width, height});
    platform::DestroyCanvas(canvas);
  }
  platform::DestroyCanvas(screen);
  state.counters["height"] = height;
}

void BM_PaintDefault240x320(benchmark::State& s) { Paint(s, "default", 240, 96); }
void BM_FloorDefault240x320(benchmark::State& s) { Floor(s, "default", 240, 96); }
void BM_PaintVga480x640(benchmark::State& s) { Paint(s, "vga", 480, 192); }
void BM_FloorVga480x640(benchmark::State& s) { Floor(s, "vga", 480, 192); }

}  // namespace

BENCHMARK(BM_PaintDefault240x320)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorDefault240x320)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintVga480x640)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorVga480x640)->Unit(benchmark::kMicrosecond);
