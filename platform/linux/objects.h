// The Linux backend's own objects behind the seam's opaque handles. Shared by
// the backend's files only.
#pragma once

#include <cairo.h>

#include <vector>

#include "base/types.h"
#include "platform/shell.h"

// A decoded picture: a cairo ARGB32 image surface, every pixel opaque in its
// colour as decoded (the file's alpha is not kept).
struct PlatformBitmap {
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
  // The picture with its key colour cut out, made at the first keyed draw.
  cairo_surface_t* keyed = nullptr;
  ColorRef keyed_color = 0;
};

struct PlatformCanvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0;
  int height = 0;
};

namespace linux_backend {

// Icon `index` of the large or small system icon list; null when there is
// no such icon.
cairo_surface_t* IconSurface(platform::IconSize size, int index);

}  // namespace linux_backend
