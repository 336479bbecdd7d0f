// The whole item on an arbitrary skin file: library load, window creation
// (skin load, samples, fields, menu), height query, paints, taps, a swipe,
// a refresh tick and the window's end, on the deterministic backend. Every
// font a paint makes is gone after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "item/host/globals.h"
#include "item/host/refresh.h"
#include "item/host/window_proc.h"
#include "item/render/month_grid.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "platform/fake/fake.h"
#include "platform/fake/fake_canvas.h"
#include "platform/fake/fake_window.h"
#include "platform/messages.h"
#include "platform/shell.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

const std::u16string kSkin = u"\\Program Files\\Tessel2\\skins\\default\\";

void ResetAll() {
  ReleaseSkinPictures();
  fake::Reset();
  fake::ResetWindows();
  fake::ResetCanvas();
  ResetItemGlobals();
}

std::intptr_t Send(WindowHandle w, unsigned message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
  return ItemWindowProc(w, message, wparam, lparam);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetAll();
  fake::AddFile(kSkin + u"skin.xml", std::string(reinterpret_cast<const char*>(data), size));
  fake::AddFile(kSkin + u"a.gif", std::string("GIF89a\x10\x00\x10\x00", 10));
  fake::AddFile(kSkin + u"tool.exe", "MZ");
  fake::PutDword(platform::RegRoot::current_user, u"System\\State\\Messages\\sms\\Unread", u"Count", 2);
  fake::SetMemoryStatus(64u << 20, 16u << 20);

  int module = 0;
  Require(ItemLibraryAttach(&module));
  platform::TodayListItem list_item;
  WindowHandle w = InitializeCustomItem(&list_item, nullptr);
  if (w != nullptr) {
    Send(w, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<std::uintptr_t>(&list_item));
    Require(list_item.cyp >= 20);
    Send(w, WM_PAINT);
    // A tap, a double tap and a swipe to the left over the first rows.
    for (int y : {5, 25}) {
      Send(w, WM_LBUTTONDOWN, 0, MakePointParam(12, y));
      Send(w, WM_LBUTTONUP, 0, MakePointParam(12, y));
      Send(w, WM_LBUTTONDBLCLK, 0, MakePointParam(12, y));
      Send(w, WM_LBUTTONUP, 0, MakePointParam(12, y));
    }
    Send(w, WM_LBUTTONDOWN, 0, MakePointParam(200, 5));
    Send(w, WM_MOUSEMOVE, 0, MakePointParam(150, 5));
    Send(w, WM_PAINT);
    Send(w, WM_MOUSEMOVE, 0, MakePointParam(20, 6));
    Send(w, WM_LBUTTONUP, 0, MakePointParam(20, 6));
    fake::SetLocalTime(fake::MakeTime(2024, 3, 15, 12, 1, 0));
    Send(w, WM_TIMER, kRefreshTimerId);
    Send(w, WM_PAINT);
    Require(fake::LiveFonts() == 0);
    platform::DestroyItemWindow(w);
  }
  ItemLibraryDetach();
  ResetAll();
  return 0;
}
