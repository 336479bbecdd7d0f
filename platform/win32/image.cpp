// Picture files into bitmaps: the device shell's image loader, and on the
// desktop the imaging component that Windows ships (BMP, GIF, JPEG, PNG,
// TIFF, ICO), decoded into a 32-bit DIB section.
#include "platform/shell.h"
#include "platform/win32/win32.h"

#ifdef _WIN32_WCE
#include <aygshell.h>
#else
#include <wincodec.h>
#endif

using win32_backend::UsablePath;
using win32_backend::Wide;

namespace {

// Pictures beyond this are taken for broken files rather than decoded.
constexpr UINT kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

#ifndef _WIN32_WCE

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// COM for the time of one decode; the host's own initialisation, whatever
// its model, is left alone.
struct ComScope {
  bool started = false;
  ComScope() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    started = hr == S_OK || hr == S_FALSE;
  }
  ~ComScope() {
    if (started) CoUninitialize();
  }
};

PlatformBitmap* Decode(const std::wstring& path) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)))
    return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return nullptr;
  // Opaque 32-bit pixels, as a GDI bitmap holds them: the key colour, not an
  // alpha channel, makes pictures transparent.
  ComPtr<IWICBitmapSource> pixels;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.p, &pixels))) return nullptr;
  UINT w = 0, h = 0;
  if (FAILED(pixels->GetSize(&w, &h)) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide ||
      std::uint64_t{w} * h > kMaxPixels)
    return nullptr;
  std::uint32_t* bits = nullptr;
  HBITMAP dib = win32_backend::CreateDib(static_cast<int>(w), static_cast<int>(h), &bits);
  if (!dib) return nullptr;
  if (FAILED(pixels->CopyPixels(nullptr, w * 4, w * 4 * h, reinterpret_cast<BYTE*>(bits)))) {
    DeleteObject(dib);
    return nullptr;
  }
  GdiFlush();
  for (std::uint64_t i = 0, n = std::uint64_t{w} * h; i < n; ++i) bits[i] &= 0x00FFFFFFu;
  auto* bitmap = new PlatformBitmap;
  bitmap->bitmap = dib;
  bitmap->width = static_cast<int>(w);
  bitmap->height = static_cast<int>(h);
  bitmap->bits = bits;
  return bitmap;
}

#endif

}  // namespace

namespace platform {

BitmapHandle LoadImageFile(std::u16string_view path) {
  if (path.empty() || !UsablePath(path)) return nullptr;
  const std::wstring p = Wide(path);
#ifdef _WIN32_WCE
  HBITMAP loaded = SHLoadImageFile(p.c_str());
  if (!loaded) return nullptr;
  BITMAP info = {};
  if (!GetObjectW(loaded, sizeof info, &info)) {
    DeleteObject(loaded);
    return nullptr;
  }
  auto* bitmap = new PlatformBitmap;
  bitmap->bitmap = loaded;
  bitmap->width = info.bmWidth;
  bitmap->height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  return bitmap;
#else
  ComScope com;
  return Decode(p);
#endif
}

void GetBitmapSize(BitmapHandle bitmap, int& width, int& height) {
  width = bitmap ? bitmap->width : 0;
  height = bitmap ? bitmap->height : 0;
}

void ReleaseBitmap(BitmapHandle bitmap) {
  if (!bitmap) return;
  if (bitmap->bitmap) DeleteObject(bitmap->bitmap);
  delete bitmap;
}

}  // namespace platform
