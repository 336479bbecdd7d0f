// Fonts and text lines of the Linux canvas: pango through pangocairo, with
// the Windows line metrics. Shared by the canvas's files only.
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"

namespace linux_backend {

// A stretch of a line that is underlined, in pixels from the line's left.
struct UnderlineSpan {
  int left = 0;
  int right = 0;
};

// One laid-out line of text and its advance.
struct TextLine {
  PangoLayout* layout = nullptr;
  int width = 0;
  std::vector<UnderlineSpan> underlines;
};

// A font as the canvas draws it. Made once per description and kept: the
// item creates and deletes its fonts on every paint.
struct FontFace {
  PangoContext* context = nullptr;  // shared by the faces of one quality
  PangoFontDescription* description = nullptr;
  PangoAttrList* attributes = nullptr;  // underline
  int ascent = 0;   // the Windows ascent and descent, in pixels
  int descent = 0;
  // The underline as the device draws it: whole pixels, at least one high,
  // its top this far below the baseline.
  int underline_offset = 1;
  int underline_height = 1;
  // Lines laid out in this face, as measured and as drawn (with the
  // prefixes processed); item texts change seldom, so a paint mostly finds
  // its lines here.
  std::unordered_map<std::u16string, TextLine> lines;
  std::unordered_map<std::u16string, TextLine> drawn_lines;
};

// A line after the device's text drawing has processed its "&" prefixes:
// "&&" stands for one "&", any other "&" is left out and marks the
// character after it, of which the last one on the line is underlined; a
// "&" at the end of the line marks nothing.
struct PrefixedLine {
  std::u16string text;
  std::size_t underline = std::u16string::npos;  // index into text
};
PrefixedLine ProcessPrefixes(std::u16string_view line);

// The face of a description (made at the first request).
FontFace* FindFontFace(const platform::FontDesc& desc);
// The line laid out in a face, as the extent call measures it: every
// character as it is.
const TextLine& LayOutLine(FontFace& face, std::u16string_view text);
// The line as the text call draws it: prefixes processed, the marked
// character underlined.
const TextLine& LayOutDrawnLine(FontFace& face, std::u16string_view text);

}  // namespace linux_backend

struct PlatformFont {
  linux_backend::FontFace* face = nullptr;
};
