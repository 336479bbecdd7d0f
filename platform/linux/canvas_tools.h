// Canvas helpers of the Linux backend for the desktop programs and tests:
// reading pixels, copying between canvases, writing PNG files.
#pragma once

#include <string>

#include "base/types.h"

namespace linux_backend {

// The colour of a canvas pixel; 0xFFFFFFFF outside the canvas.
ColorRef CanvasPixel(CanvasHandle canvas, int x, int y);

// Copies the `from` rectangle of src to (x, y) of dst, pixels unchanged.
void CopyCanvas(CanvasHandle dst, int x, int y, CanvasHandle src, const Rect& from);

// Writes the canvas as a PNG file; false with a message when it cannot.
bool WriteCanvasPng(CanvasHandle canvas, const std::string& path, std::string& error);

}  // namespace linux_backend
