// Key-colour copies: the device's TransparentImage and the desktop's
// TransparentBlt take the same arguments and leave out exactly that colour.
#include "platform/win32/win32.h"

namespace win32_backend {

void TransparentCopy(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, COLORREF key) {
#ifdef _WIN32_WCE
  TransparentImage(dst, x, y, w, h, src, sx, sy, w, h, key);
#else
  TransparentBlt(dst, x, y, w, h, src, sx, sy, w, h, key);
#endif
}

}  // namespace win32_backend
