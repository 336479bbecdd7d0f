// The wait of a tap-and-hold on the desktop: a left button kept down,
// without moving further than the drag tolerance, for `delay` milliseconds.
// The mouse messages that end the wait stay queued for the window. Shared by
// the desktop's recogniser and the device build's stand-in for the shell's.
#pragma once

#include <windows.h>

#include <cstdlib>

namespace win32_backend {

inline bool WaitForHold(HWND hwnd, POINT client_point, DWORD delay) {
  auto button_down = [] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; };
  // A press that reached the window as a sent message has no button behind it.
  if (!hwnd || !button_down()) return false;
  POINT down = client_point;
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
    if (!button_down()) return false;
    const DWORD waited = GetTickCount() - start;
    if (waited >= delay) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, delay - waited, QS_MOUSE);
  }
}

}  // namespace win32_backend
