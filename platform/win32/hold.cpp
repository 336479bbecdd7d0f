// Tap-and-hold recognition: the device shell's gesture call, and on the
// desktop a wait of the same kind on the mouse button.
#include <cstdlib>

#include "platform/win32/win32.h"
#include "platform/window.h"

#ifdef _WIN32_WCE
#include <aygshell.h>
#endif

namespace platform {

#ifdef _WIN32_WCE

bool RecognizeHold(WindowHandle window, int x, int y) {
  SHRGINFO info = {};
  info.cbSize = sizeof info;
  info.hwndClient = reinterpret_cast<HWND>(window);
  info.ptDown.x = x;
  info.ptDown.y = y;
  info.dwFlags = SHRG_RETURNCMD | SHRG_LONGDELAY;
  return SHRecognizeGesture(&info) == GN_CONTEXTMENU;
}

#else

namespace {

// About as long as the device's long hold delay.
constexpr DWORD kHoldMilliseconds = 600;

bool ButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

// A hold is a left button kept down, without moving further than the drag
// tolerance, for the hold delay. The mouse messages that end the wait stay
// queued for the window.
bool RecognizeHold(WindowHandle window, int x, int y) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  // A press that reached the window as a sent message has no button behind it.
  if (!hwnd || !ButtonDown()) return false;
  POINT down = {x, y};
  ClientToScreen(hwnd, &down);
  const int tolerance_x = GetSystemMetrics(SM_CXDRAG);
  const int tolerance_y = GetSystemMetrics(SM_CYDRAG);
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
      if (msg.message != WM_MOUSEMOVE) return false;  // a release or another button
      if (std::abs(msg.pt.x - down.x) > tolerance_x || std::abs(msg.pt.y - down.y) > tolerance_y)
        return false;
      PeekMessageW(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    }
    if (!ButtonDown()) return false;
    const DWORD waited = GetTickCount() - start;
    if (waited >= kHoldMilliseconds) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoldMilliseconds - waited, QS_MOUSE);
  }
}

#endif

}  // namespace platform
