// Picture helpers shared by the backend's picture and icon code.
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace linux_backend {

// A new ARGB32 (premultiplied) surface with the pixbuf's pixels; null when
// the surface cannot be made. Without `keep_alpha` every pixel is opaque in
// its colour as decoded, as the device's bitmaps hold pictures: a key
// colour, not an alpha channel, makes them transparent.
cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf, bool keep_alpha = true);

}  // namespace linux_backend
