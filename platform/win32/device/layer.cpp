// The device-only calls of the shell, GDI and power carried out with their
// desktop equivalents, so that the _WIN32_WCE branches run under Wine.
// Linked only into the device-branch build. Where a call cannot behave as on
// the device, its first comment line says what it stands in for.
#include <wincodec.h>

#include "platform/win32/device/sdk.h"
#include "platform/win32/hold_wait.h"

namespace {

template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A picture file into a 32-bit top-down DIB section of opaque pixels.
HBITMAP DecodeToDib(LPCWSTR path) {
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* pixels = nullptr;
  HBITMAP dib = nullptr;
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame, &pixels)) &&
      SUCCEEDED(pixels->GetSize(&w, &h)) && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && FAILED(pixels->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits)))) {
      DeleteObject(dib);
      dib = nullptr;
    }
    if (dib) {
      GdiFlush();
      auto* p = static_cast<DWORD*>(bits);
      for (UINT64 i = 0, n = UINT64{w} * h; i < n; ++i) p[i] &= 0x00FFFFFFu;
    }
  }
  Release(pixels);
  Release(frame);
  Release(decoder);
  Release(factory);
  return dib;
}

}  // namespace

// Stands in for the shell's recogniser: a left button held still for the
// hold delay, without its animation; the messages that end the wait stay
// queued, and only SHRG_RETURNCMD is served.
DWORD SHRecognizeGesture(SHRGINFO* shrg) {
  if (!shrg || shrg->cbSize != sizeof *shrg || !shrg->hwndClient ||
      !(shrg->dwFlags & SHRG_RETURNCMD))
    return 0;
  const DWORD delay = (shrg->dwFlags & SHRG_LONGDELAY) ? 600 : 400;
  return win32_backend::WaitForHold(shrg->hwndClient, shrg->ptDown, delay) ? GN_CONTEXTMENU : 0;
}

// Stands in for the shell's image loader with the desktop's imaging
// component; the result is a DIB section where the device's need not be.
HBITMAP SHLoadImageFile(LPCTSTR pszFileName) {
  if (!pszFileName || !*pszFileName) return nullptr;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HBITMAP bitmap = DecodeToDib(pszFileName);
  if (com == S_OK || com == S_FALSE) CoUninitialize();
  return bitmap;
}

BOOL TransparentImage(HDC hdcDest, LONG DstX, LONG DstY, LONG DstCx, LONG DstCy, HANDLE hSrc,
                      LONG SrcX, LONG SrcY, LONG SrcCx, LONG SrcCy, COLORREF TransparentColor) {
  if (GetObjectType(hSrc) != OBJ_BITMAP)
    return TransparentBlt(hdcDest, DstX, DstY, DstCx, DstCy, static_cast<HDC>(hSrc), SrcX, SrcY,
                          SrcCx, SrcCy, TransparentColor);
  HDC source = CreateCompatibleDC(hdcDest);
  HGDIOBJ old = SelectObject(source, hSrc);
  const BOOL ok = TransparentBlt(hdcDest, DstX, DstY, DstCx, DstCy, source, SrcX, SrcY, SrcCx,
                                 SrcCy, TransparentColor);
  SelectObject(source, old);
  DeleteDC(source);
  return ok;
}

// Stands in for the device's battery driver: the desktop's figures for the
// main battery, the backup battery unknown, and fUpdate without effect.
BOOL GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL) {
  if (!pstatus) return FALSE;
  SYSTEM_POWER_STATUS s = {};
  if (!GetSystemPowerStatus(&s)) return FALSE;
  *pstatus = {};
  pstatus->ACLineStatus = s.ACLineStatus;
  pstatus->BatteryFlag = s.BatteryFlag;
  pstatus->BatteryLifePercent = s.BatteryLifePercent;
  pstatus->BatteryLifeTime = s.BatteryLifeTime;
  pstatus->BatteryFullLifeTime = s.BatteryFullLifeTime;
  pstatus->BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  pstatus->BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  pstatus->BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  pstatus->BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  return TRUE;
}
