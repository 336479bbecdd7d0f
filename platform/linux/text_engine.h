// Fonts and text lines of the Linux canvas: pango through pangocairo, with
// the Windows line metrics. Shared by the canvas's files only.
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/canvas.h"

namespace linux_backend {

// One laid-out line of text and its advance.
struct TextLine {
  PangoLayout* layout = nullptr;
  int width = 0;
};

// A font as the canvas draws it. Made once per description and kept: the
// item creates and deletes its fonts on every paint.
struct FontFace {
  PangoContext* context = nullptr;  // shared by the faces of one quality
  PangoFontDescription* description = nullptr;
  PangoAttrList* attributes = nullptr;  // underline
  int ascent = 0;   // the Windows ascent and descent, in pixels
  int descent = 0;
  // Lines laid out in this face; item texts change seldom, so a paint
  // mostly finds its lines here.
  std::unordered_map<std::u16string, TextLine> lines;
};

// The face of a description (made at the first request).
FontFace* FindFontFace(const platform::FontDesc& desc);
// The line laid out in a face.
const TextLine& LayOutLine(FontFace& face, std::u16string_view text);

}  // namespace linux_backend

struct PlatformFont {
  linux_backend::FontFace* face = nullptr;
};
