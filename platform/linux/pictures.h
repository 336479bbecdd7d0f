// Picture helpers shared by the backend's picture and icon code.
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace linux_backend {

// A new ARGB32 (premultiplied) surface with the pixbuf's pixels; null when
// the surface cannot be made.
cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf);

}  // namespace linux_backend
