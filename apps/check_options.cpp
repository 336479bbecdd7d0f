/*
 * Supplies the checker with a screen's measures and a font test that asks fontconfig for a family
 * name.
 */
#include "check_options.h"

#include <fontconfig/fontconfig.h>

#include <string>

#include "base/text.h"
#include "platform/canvas.h"

// The backend adds the faces it brings to the configuration when it makes
// its first font, so one is made first.
bool FaceInstalled(std::u16string_view face) {
  // A function-local static runs this once, before the first query; later calls go straight to the
  // lookup.
  static const bool ready = [] {
    platform::FontDesc probe;
    probe.face = u"Tahoma";
    probe.height = -10;
    platform::DestroyFont(platform::CreateFont(probe));
    return true;
  }();
  (void)ready;
  const std::string family = Utf16ToUtf8(face);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // FcFontList returns only fonts that match the family, whereas FcFontMatch would offer a
  // substitute and make every face look installed.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

check::CheckOptions CheckOptionsOn(const ItemScreen& screen) {
  check::CheckOptions options;
  options.screen_width = screen.width;
  options.screen_height = screen.height;
  options.dpi = screen.dpi;
  options.face_installed = FaceInstalled;
  return options;
}
