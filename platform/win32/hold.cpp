// Tap-and-hold recognition: the device shell's gesture call, and on the
// desktop a wait of the same kind on the mouse button.
#include "platform/win32/win32.h"
#include "platform/window.h"

#ifdef _WIN32_WCE
#include <aygshell.h>
#else
#include "platform/win32/hold_wait.h"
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

// About as long as the device's long hold delay.
constexpr DWORD kHoldMilliseconds = 600;

bool RecognizeHold(WindowHandle window, int x, int y) {
  return win32_backend::WaitForHold(reinterpret_cast<HWND>(window), POINT{x, y}, kHoldMilliseconds);
}

#endif

}  // namespace platform
