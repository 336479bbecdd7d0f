// The Windows time and date pictures, formatted with the names of a locale
// given as data. Pure; shared by the backends.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace platform_common {

struct LocaleNames {
  std::u16string days[7];                // Sunday first
  std::u16string abbreviated_days[7];
  std::u16string months[12];             // January first
  std::u16string abbreviated_months[12];
  std::u16string am;                     // empty in 24-hour locales
  std::u16string pm;
};

// The names of the "C" locale: English, AM and PM.
const LocaleNames& EnglishNames();

// Pictures used when the caller gives none: "h:mm:ss tt" where the locale
// has AM/PM markers, "HH:mm:ss" where it has none; and the long date
// "dddd, MMMM d, yyyy".
std::u16string_view DefaultTimePicture(const LocaleNames& names);
inline constexpr std::u16string_view kDefaultLongDatePicture = u"dddd, MMMM d, yyyy";

// h hh H HH m mm s ss t tt; 'quoted' text, '' for a quote; anything else is
// copied. Empty for a time that is not valid.
std::u16string FormatTimePicture(const SystemTime& t, std::u16string_view picture,
                                 const LocaleNames& names);
// d dd ddd dddd M MM MMM MMMM y yy yyyy; quoting as above. The day of the
// week comes from the date itself. Empty for a date that is not valid.
std::u16string FormatDatePicture(const SystemTime& t, std::u16string_view picture,
                                 const LocaleNames& names);
// The same into `out`, replacing what it held and reusing its storage.
void FormatTimePicture(const SystemTime& t, std::u16string_view picture, const LocaleNames& names,
                       std::u16string& out);
void FormatDatePicture(const SystemTime& t, std::u16string_view picture, const LocaleNames& names,
                       std::u16string& out);

}  // namespace platform_common
