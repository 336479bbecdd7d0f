// Fonts of the Linux canvas. The skins are drawn for the device's Tahoma;
// Debian's copy (fonts-wine) lies outside fontconfig's search path, so it is
// added for this program only, before the first font is made.
#include "platform/linux/text_engine.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "base/text.h"

namespace linux_backend {
namespace {

constexpr const char* kAppFonts[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                     "/usr/share/wine/fonts/tahomabd.ttf"};
// This bold face is bold only in its embedded bitmaps of 9 to 12 pixels; its
// outlines and its other bitmaps are as thin as the regular face. Bold text
// of other sizes is thickened so that it looks as bold as on the device.
constexpr const char kAppFontRules[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="file" compare="contains"><string>wine/fonts/tahomabd</string></test>
    <test name="pixelsize" compare="more"><double>12.5</double></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
  <match target="font">
    <test name="file" compare="contains"><string>wine/fonts/tahomabd</string></test>
    <test name="pixelsize" compare="less"><double>8.5</double></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>)";
// A skin draws far fewer distinct lines per face than this; past it the
// cache starts over rather than grow without bound (a ticking seconds field
// makes a new line every second).
constexpr std::size_t kMaxLinesPerFace = 512;

PangoFontMap* FontMap() {
  static PangoFontMap* map = [] {
    FcInit();
    FcConfig* config = FcConfigGetCurrent();
    for (const char* file : kAppFonts)
      FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAppFontRules), FcFalse);
    PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!m) m = pango_cairo_font_map_new();
    if (PANGO_IS_FC_FONT_MAP(m)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m), config);
    return m;
  }();
  return map;
}

// ClearType asks for smoothing; the desktop draws it as grey antialiasing.
// Advances are whole pixels, as on the device.
PangoContext* ContextFor(bool cleartype) {
  static PangoContext* contexts[2] = {nullptr, nullptr};
  PangoContext*& c = contexts[cleartype ? 1 : 0];
  if (!c) {
    c = pango_font_map_create_context(FontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, cleartype ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_DEFAULT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, TRUE);
  }
  return c;
}

// The ascent and descent that the device's text drawing uses: the font's
// Windows clipping metrics at this em, each rounded. Pango's own ascent is
// smaller for some faces and would clip accents at the top of a box.
void WindowsMetrics(PangoContext* context, const PangoFontDescription* description, int em, int& ascent,
                    int& descent) {
  ascent = em;
  descent = em / 5;
  PangoFont* font = pango_context_load_font(context, description);
  if (!font) return;
  hb_font_t* hb = pango_font_get_hb_font(font);
  if (hb) {
    hb_face_t* hb_face = hb_font_get_face(hb);
    const unsigned upem = hb_face_get_upem(hb_face);
    hb_font_t* unscaled = hb_font_create(hb_face);  // scale = units per em
    hb_position_t a = 0, d = 0;
    const bool have_a = hb_ot_metrics_get_position(unscaled, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &a);
    const bool have_d =
        hb_ot_metrics_get_position(unscaled, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &d);
    hb_font_destroy(unscaled);
    if (have_a && have_d && upem > 0) {
      ascent = static_cast<int>(std::lround(static_cast<double>(a) * em / upem));
      descent = static_cast<int>(std::lround(static_cast<double>(std::abs(d)) * em / upem));
      g_object_unref(font);
      return;
    }
  }
  PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
  ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics));
  descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(font);
}

// Pango places a line of the font's own position and thickness, which at
// small sizes falls between pixel rows and vanishes on a canvas drawn
// without antialiasing; the device snaps it to whole rows.
void UnderlineMetrics(PangoContext* context, const PangoFontDescription* description, int& offset,
                      int& height) {
  PangoFont* font = pango_context_load_font(context, description);
  if (!font) return;
  PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
  const double thickness = static_cast<double>(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE;
  const double top = -static_cast<double>(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  g_object_unref(font);
  height = std::max(1, static_cast<int>(std::lround(thickness)));
  offset = static_cast<int>(std::lround(top + thickness / 2 - height / 2.0));
}

using FaceKey = std::tuple<std::u16string, int, int, bool, bool, bool>;

}  // namespace

FontFace* FindFontFace(const platform::FontDesc& desc) {
  static std::map<FaceKey, std::unique_ptr<FontFace>> faces;
  const bool cleartype = desc.quality == 5;
  FaceKey key{desc.face, desc.height, desc.weight, desc.italic, desc.underline, cleartype};
  auto found = faces.find(key);
  if (found != faces.end()) return found->second.get();

  auto face = std::make_unique<FontFace>();
  face->context = ContextFor(cleartype);
  // A negative height is the em in pixels; a positive one the whole cell,
  // of which the em is about four fifths; 0 the system font's size.
  int em = desc.height < 0 ? -desc.height : desc.height * 4 / 5;
  if (em == 0) em = 12;
  face->description = pango_font_description_new();
  const std::string family = desc.face.empty() ? std::string("Tahoma") : Utf16ToUtf8(desc.face);
  pango_font_description_set_family(face->description, family.c_str());
  pango_font_description_set_absolute_size(face->description, em * PANGO_SCALE);
  pango_font_description_set_weight(face->description, static_cast<PangoWeight>(desc.weight > 0 ? desc.weight : 400));
  pango_font_description_set_style(face->description, desc.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  face->attributes = pango_attr_list_new();
  if (desc.underline) pango_attr_list_insert(face->attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  WindowsMetrics(face->context, face->description, em, face->ascent, face->descent);
  UnderlineMetrics(face->context, face->description, face->underline_offset, face->underline_height);
  FontFace* result = face.get();
  faces.emplace(std::move(key), std::move(face));
  return result;
}

namespace {

// The cache of a face starts over rather than grow without bound.
void MakeRoom(std::unordered_map<std::u16string, TextLine>& lines) {
  if (lines.size() < kMaxLinesPerFace) return;
  for (auto& entry : lines) g_object_unref(entry.second.layout);
  lines.clear();
}

TextLine NewLine(FontFace& face, const std::u16string& text, PangoAttrList* attributes) {
  TextLine line;
  line.layout = pango_layout_new(face.context);
  pango_layout_set_font_description(line.layout, face.description);
  pango_layout_set_attributes(line.layout, attributes);
  pango_layout_set_single_paragraph_mode(line.layout, TRUE);
  const std::string utf8 = Utf16ToUtf8(text);
  pango_layout_set_text(line.layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(line.layout, nullptr, &logical);
  line.width = logical.width;

  // Where the attributes underline, for the canvas to draw on whole pixels.
  GSList* all = attributes ? pango_attr_list_get_attributes(attributes) : nullptr;
  PangoLayoutLine* first = pango_layout_get_line_readonly(line.layout, 0);
  for (GSList* a = all; a; a = a->next) {
    auto* attr = static_cast<PangoAttribute*>(a->data);
    if (first && attr->klass->type == PANGO_ATTR_UNDERLINE &&
        reinterpret_cast<PangoAttrInt*>(attr)->value != PANGO_UNDERLINE_NONE) {
      const int start = static_cast<int>(std::min<guint>(attr->start_index, utf8.size()));
      const int end = static_cast<int>(std::min<guint>(attr->end_index, utf8.size()));
      if (end > start) {
        int x0 = 0, x1 = 0;
        pango_layout_line_index_to_x(first, start, FALSE, &x0);
        pango_layout_line_index_to_x(first, end, FALSE, &x1);
        line.underlines.push_back(UnderlineSpan{PANGO_PIXELS(std::min(x0, x1)), PANGO_PIXELS(std::max(x0, x1))});
      }
    }
    pango_attribute_destroy(attr);
  }
  g_slist_free(all);
  return line;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

PrefixedLine ProcessPrefixes(std::u16string_view line) {
  PrefixedLine out;
  out.text.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != u'&') {
      out.text.push_back(line[i]);
    } else if (i + 1 < line.size() && line[i + 1] == u'&') {
      out.text.push_back(u'&');
      ++i;
    } else if (i + 1 < line.size()) {
      out.underline = out.text.size();
    }
  }
  return out;
}

const TextLine& LayOutLine(FontFace& face, std::u16string_view text) {
  const std::u16string key(text);
  auto found = face.lines.find(key);
  if (found != face.lines.end()) return found->second;
  MakeRoom(face.lines);
  return face.lines.emplace(key, NewLine(face, key, face.attributes)).first->second;
}

const TextLine& LayOutDrawnLine(FontFace& face, std::u16string_view text) {
  // Most texts have no prefix and are drawn as they are measured.
  if (text.find(u'&') == std::u16string_view::npos) return LayOutLine(face, text);
  const std::u16string key(text);
  auto found = face.drawn_lines.find(key);
  if (found != face.drawn_lines.end()) return found->second;
  MakeRoom(face.drawn_lines);

  const PrefixedLine prefixed = ProcessPrefixes(text);
  PangoAttrList* attributes = pango_attr_list_copy(face.attributes);
  if (prefixed.underline != std::u16string::npos) {
    // Pango indexes the UTF-8 bytes; a surrogate pair is one character.
    const std::size_t at = prefixed.underline;
    std::size_t end = at + 1;
    if (IsHighSurrogate(prefixed.text[at]) && end < prefixed.text.size() && IsLowSurrogate(prefixed.text[end])) ++end;
    const std::u16string_view all(prefixed.text);
    const std::size_t start_byte = Utf16ToUtf8(all.substr(0, at)).size();
    const std::size_t end_byte = start_byte + Utf16ToUtf8(all.substr(at, end - at)).size();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(start_byte);
    underline->end_index = static_cast<guint>(end_byte);
    pango_attr_list_insert(attributes, underline);
  }
  TextLine line = NewLine(face, prefixed.text, attributes);
  pango_attr_list_unref(attributes);  // the layout holds its own reference
  return face.drawn_lines.emplace(key, line).first->second;
}

}  // namespace linux_backend

// Fontconfig keeps its caches and font sets for the life of the process in
// blocks that it refers to by offsets, which the leak checker of sanitizer
// builds cannot follow; everything it reports from there is still in use.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
