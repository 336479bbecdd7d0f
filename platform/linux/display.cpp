// The screen's resolution as the programs choose it; the drawing has no
// real screen to ask.
#include "platform/canvas.h"
#include "platform/linux/linux.h"

namespace {
constexpr int kDefaultDpi = 96;
int g_dpi = kDefaultDpi;
}  // namespace

namespace linux_backend {
void SetScreenDpi(int dpi) { g_dpi = dpi < 1 ? kDefaultDpi : dpi; }
}  // namespace linux_backend

namespace platform {
int ScreenDpiY() { return g_dpi; }
}  // namespace platform
