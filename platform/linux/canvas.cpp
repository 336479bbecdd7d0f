// The drawing seam on cairo image surfaces, with the device's text rules:
// lines end only at line breaks, nothing wraps, text is clipped to its
// rectangle unless told not to, and vertical centring or bottom alignment
// applies to single-line text only.
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/linux/canvas_tools.h"
#include "platform/linux/objects.h"
#include "platform/linux/text_engine.h"

namespace {

constexpr ColorRef kInvalidColor = 0xFFFFFFFF;
// JPEG decoding moves the key colour a little; this much per channel still
// counts as the key.
constexpr int kLossyKeyTolerance = 24;

void SetColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, ColorRed(c) / 255.0, ColorGreen(c) / 255.0, ColorBlue(c) / 255.0);
}

// The part of a rectangle (either edge order) that lies on the canvas.
bool OnCanvas(const PlatformCanvas& canvas, const Rect& r, Rect& out) {
  out.left = std::max(std::min(r.left, r.right), 0);
  out.right = std::min(std::max(r.left, r.right), canvas.width);
  out.top = std::max(std::min(r.top, r.bottom), 0);
  out.bottom = std::min(std::max(r.top, r.bottom), canvas.height);
  return out.left < out.right && out.top < out.bottom;
}

// Straight (not premultiplied) colour of an ARGB32 pixel.
ColorRef PixelColor(std::uint32_t p) {
  const unsigned a = p >> 24;
  unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (a != 0 && a != 255) {
    r = (r * 255 + a / 2) / a;
    g = (g * 255 + a / 2) / a;
    b = (b * 255 + a / 2) / a;
  }
  return MakeColor(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u));
}

ColorRef SurfacePixel(cairo_surface_t* surface, int x, int y) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return kInvalidColor;
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
      y >= cairo_image_surface_get_height(surface))
    return kInvalidColor;
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) p |= 0xFF000000u;
  return PixelColor(p);
}

bool MatchesKey(ColorRef c, ColorRef key, bool lossy) {
  if (!lossy) return c == key;
  return std::abs(static_cast<int>(ColorRed(c)) - static_cast<int>(ColorRed(key))) <= kLossyKeyTolerance &&
         std::abs(static_cast<int>(ColorGreen(c)) - static_cast<int>(ColorGreen(key))) <= kLossyKeyTolerance &&
         std::abs(static_cast<int>(ColorBlue(c)) - static_cast<int>(ColorBlue(key))) <= kLossyKeyTolerance;
}

// The picture with every pixel of the key colour made transparent; kept with
// the bitmap, so only the first draw with a key pays for it.
cairo_surface_t* KeyedSurface(PlatformBitmap& bitmap, ColorRef key) {
  if (bitmap.keyed && bitmap.keyed_color == key) return bitmap.keyed;
  if (bitmap.keyed) cairo_surface_destroy(bitmap.keyed);
  bitmap.keyed = nullptr;
  cairo_surface_t* src = bitmap.surface;
  const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_surface_flush(src);
  const unsigned char* from = cairo_image_surface_get_data(src);
  const int from_stride = cairo_image_surface_get_stride(src);
  const bool has_alpha = cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32;
  unsigned char* to = cairo_image_surface_get_data(out);
  const int to_stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(from + y * from_stride);
    auto* px = reinterpret_cast<std::uint32_t*>(to + y * to_stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = has_alpha ? in[x] : (in[x] | 0xFF000000u);
      px[x] = (p >> 24) != 0 && MatchesKey(PixelColor(p), key, bitmap.lossy) ? 0 : p;
    }
  }
  cairo_surface_mark_dirty(out);
  bitmap.keyed = out;
  bitmap.keyed_color = key;
  return out;
}

// Lines of a text: a line feed, a carriage return or the pair of them ends a
// line; single-line text drops the breaks.
std::vector<std::u16string_view> SplitLines(std::u16string_view text, bool single_line,
                                            std::u16string& joined) {
  std::vector<std::u16string_view> lines;
  if (single_line) {
    if (text.find_first_of(u"\r\n") == std::u16string_view::npos) {
      lines.push_back(text);
    } else {
      joined.clear();
      for (char16_t c : text)
        if (c != u'\r' && c != u'\n') joined.push_back(c);
      lines.push_back(joined);
    }
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

namespace platform {

CanvasHandle CreateCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto* canvas = new PlatformCanvas;
  canvas->surface = surface;
  canvas->cr = cairo_create(surface);
  canvas->width = width;
  canvas->height = height;
  cairo_set_antialias(canvas->cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(canvas->cr, 1, 1, 1);
  cairo_paint(canvas->cr);
  return canvas;
}

void DestroyCanvas(CanvasHandle canvas) {
  if (!canvas) return;
  cairo_destroy(canvas->cr);
  cairo_surface_destroy(canvas->surface);
  delete canvas;
}

int CanvasWidth(CanvasHandle canvas) { return canvas ? canvas->width : 0; }
int CanvasHeight(CanvasHandle canvas) { return canvas ? canvas->height : 0; }

void FillRect(CanvasHandle canvas, const Rect& rect, ColorRef color) {
  Rect r;
  if (!canvas || !OnCanvas(*canvas, rect, r)) return;
  cairo_t* cr = canvas->cr;
  SetColor(cr, color);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

FontHandle CreateFont(const FontDesc& desc) {
  return new PlatformFont{linux_backend::FindFontFace(desc)};
}

void DestroyFont(FontHandle font) { delete font; }

void DrawText(CanvasHandle canvas, FontHandle font, ColorRef color, std::u16string_view text, const Rect& rect,
              unsigned flags) {
  if (!canvas || !font || !font->face) return;
  linux_backend::FontFace& face = *font->face;
  cairo_t* cr = canvas->cr;
  const bool single = flags & kTextSingleLine;
  std::u16string joined;
  const auto lines = SplitLines(text, single, joined);
  const int line_height = face.ascent + face.descent;

  int y = rect.top;
  if (single && (flags & kTextVCenter))
    y = rect.top + (rect.bottom - rect.top - line_height) / 2;
  else if (single && (flags & kTextBottom))
    y = rect.bottom - line_height;

  cairo_save(cr);
  if (!(flags & kTextNoClip)) {
    // A rectangle with reversed edges holds nothing to draw into.
    Rect clip;
    if (rect.right <= rect.left || rect.bottom <= rect.top || !OnCanvas(*canvas, rect, clip)) {
      cairo_restore(cr);
      return;
    }
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
  }
  SetColor(cr, color);
  for (std::u16string_view text_line : lines) {
    if (!text_line.empty() && y < canvas->height && y + line_height > 0) {
      // "&" is a prefix here, as in the device's text call; the alignment
      // goes by the line as drawn.
      const linux_backend::TextLine& line = linux_backend::LayOutDrawnLine(face, text_line);
      int x = rect.left;
      if (flags & kTextCenter)
        x = rect.left + (rect.right - rect.left - line.width) / 2;
      else if (flags & kTextRight)
        x = rect.right - line.width;
      if (x < canvas->width && x + line.width > 0) {
        cairo_move_to(cr, x, y + face.ascent);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(line.layout, 0));
        for (const linux_backend::UnderlineSpan& span : line.underlines)
          cairo_rectangle(cr, x + span.left, y + face.ascent + face.underline_offset, span.right - span.left,
                          face.underline_height);
        if (!line.underlines.empty()) cairo_fill(cr);
      }
    }
    y += line_height;
  }
  cairo_restore(cr);
}

void MeasureText(CanvasHandle, FontHandle font, std::u16string_view text, int& width, int& height) {
  width = 0;
  height = 0;
  if (!font || !font->face) return;
  height = font->face->ascent + font->face->descent;
  if (!text.empty()) width = linux_backend::LayOutLine(*font->face, text).width;
}

ColorRef BitmapPixel(BitmapHandle bitmap, int x, int y) {
  return bitmap ? SurfacePixel(bitmap->surface, x, y) : kInvalidColor;
}

void DrawBitmapKeyed(CanvasHandle canvas, BitmapHandle bitmap, int x, int y, ColorRef key) {
  if (!canvas || !bitmap || !bitmap->surface) return;
  cairo_surface_t* keyed = KeyedSurface(*bitmap, key);
  if (!keyed) return;
  cairo_t* cr = canvas->cr;
  cairo_set_source_surface(cr, keyed, x, y);
  cairo_rectangle(cr, x, y, cairo_image_surface_get_width(keyed), cairo_image_surface_get_height(keyed));
  cairo_fill(cr);
}

void DrawIcon(CanvasHandle canvas, IconSize size, int index, int x, int y) {
  if (!canvas || index < 0) return;
  cairo_surface_t* icon = linux_backend::IconSurface(size, index);
  if (!icon) return;
  cairo_t* cr = canvas->cr;
  cairo_set_source_surface(cr, icon, x, y);
  cairo_rectangle(cr, x, y, cairo_image_surface_get_width(icon), cairo_image_surface_get_height(icon));
  cairo_fill(cr);
}

}  // namespace platform

namespace linux_backend {

ColorRef CanvasPixel(CanvasHandle canvas, int x, int y) {
  return canvas ? SurfacePixel(canvas->surface, x, y) : kInvalidColor;
}

void CopyCanvas(CanvasHandle dst, int x, int y, CanvasHandle src, const Rect& from) {
  if (!dst || !src) return;
  cairo_t* cr = dst->cr;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src->surface, x - from.left, y - from.top);
  cairo_rectangle(cr, x, y, from.right - from.left, from.bottom - from.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

bool WriteCanvasPng(CanvasHandle canvas, const std::string& path, std::string& error) {
  if (!canvas) {
    error = "nothing to write";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  cairo_surface_flush(canvas->surface);
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      canvas->surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                         : CAIRO_STATUS_WRITE_ERROR;
      },
      file);
  const bool closed = std::fclose(file) == 0;
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    error = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(errno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace linux_backend
