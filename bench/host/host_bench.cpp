// The item window's steady work on the default skin, with the real drawing:
// one idle refresh (nothing changed) and one drag frame (a move through the
// window procedure and the repaint it causes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "item/host/globals.h"
#include "item/host/refresh.h"
#include "item/host/window_proc.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "item/state/device_state.h"
#include "platform/linux/linux.h"
#include "platform/linux/today.h"
#include "platform/messages.h"
#include "tests/support/shipped_skins.h"

namespace {

// Fixed figures, so that a refresh finds nothing new.
constexpr char kRegistry[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orvik\\Tessel2]\r\n\"skin\"=\"default\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Power]\r\n"
    "\"BatteryFlag\"=dword:00000001\r\n\"BatteryLifePercent\"=dword:00000050\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Memory]\r\n"
    "\"Total\"=\"134217728\"\r\n\"Free\"=\"67108864\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Storage]\r\n"
    "\"\\\\\"=\"268435456 134217728\"\r\n\"\\\\Storage Card\"=\"1073741824 536870912\"\r\n";

class Item {
 public:
  Item() {
    char folder[] = "/tmp/tessel2-bench-XXXXXX";
    if (mkdtemp(folder) != nullptr) folder_ = folder;
    registry_ = folder_ + "/registry.reg";
    std::ofstream(registry_, std::ios::binary) << kRegistry;
    UseShippedSkinsAt(base::MakeSystemTime(2024, 3, 15, 12), registry_);
    ItemLibraryAttach(nullptr);
    window = platform::CreateItemWindow(nullptr, platform::ScreenWidth(), 0);
    linux_backend::ResizeWindow(window, platform::ScreenWidth(), TotalHeight());
    RefreshItem(window, true);
  }
  ~Item() {
    platform::DestroyItemWindow(window);
    std::remove(registry_.c_str());
    rmdir(folder_.c_str());
  }
  WindowHandle window = nullptr;

 private:
  std::string folder_ = "/tmp";
  std::string registry_;
};

Item& TheItem() {
  static Item item;
  return item;
}

void BM_IdleRefresh(benchmark::State& state) {
  WindowHandle w = TheItem().window;
  const std::u16string before = g_last_time_text;
  if (SampleSystemState() || SampleDeviceFigures()) state.SkipWithError("the state is not steady");
  for (auto _ : state) RefreshItem(w, false);
  if (g_last_time_text != before) state.SkipWithError("the time text changed");
}
BENCHMARK(BM_IdleRefresh);

void BM_DragFrame(benchmark::State& state) {
  WindowHandle w = TheItem().window;
  const int y = 26;  // the clock row, three pages
  ItemWindowProc(w, WM_LBUTTONDOWN, 0, MakePointParam(120, y));
  int frame = 0;
  for (auto _ : state) {
    const int x = (frame++ & 1) ? 60 : 180;
    ItemWindowProc(w, WM_MOUSEMOVE, 0, MakePointParam(x, y));
    linux_backend::PaintWindow(w);
  }
  ItemWindowProc(w, WM_MOUSEMOVE, 0, MakePointParam(120, y));
  ItemWindowProc(w, WM_LBUTTONUP, 0, MakePointParam(120, y));
  if (linux_backend::WindowFrame(w) == nullptr) state.SkipWithError("nothing was painted");
}
BENCHMARK(BM_DragFrame);

}  // namespace
