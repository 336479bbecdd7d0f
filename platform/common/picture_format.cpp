#include "platform/common/picture_format.h"

#include "base/time.h"

namespace platform_common {
namespace {

void AppendNumber(std::u16string& out, unsigned v, int min_digits) {
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < min_digits; ++i) out.push_back(u'0');
  while (n) out.push_back(digits[--n]);
}

// Walks a picture: quoted text and other characters are copied, a run of
// one of the picture's letters is handed to `field` with its length.
template <typename Field>
void Expand(std::u16string_view picture, std::u16string_view letters, Field field,
            std::u16string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < picture.size()) {
    char16_t c = picture[i];
    if (c == u'\'') {
      if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
        out.push_back(u'\'');
        i += 2;
        continue;
      }
      // Quoted text runs to the next lone quote (or the end); '' inside it
      // stands for one quote.
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            out.push_back(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.push_back(picture[i++]);
      }
      continue;
    }
    if (letters.find(c) == std::u16string_view::npos) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    field(out, c, run);
    i += run;
  }
}

}  // namespace

const LocaleNames& EnglishNames() {
  static const LocaleNames names = {
      {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
      {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
      {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
       u"September", u"October", u"November", u"December"},
      {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov",
       u"Dec"},
      u"AM",
      u"PM"};
  return names;
}

std::u16string_view DefaultTimePicture(const LocaleNames& names) {
  return names.am.empty() && names.pm.empty() ? u"HH:mm:ss" : u"h:mm:ss tt";
}

std::u16string FormatTimePicture(const SystemTime& t, std::u16string_view picture,
                                 const LocaleNames& names) {
  std::u16string out;
  FormatTimePicture(t, picture, names, out);
  return out;
}

std::u16string FormatDatePicture(const SystemTime& t, std::u16string_view picture,
                                 const LocaleNames& names) {
  std::u16string out;
  FormatDatePicture(t, picture, names, out);
  return out;
}

void FormatTimePicture(const SystemTime& t, std::u16string_view picture, const LocaleNames& names,
                       std::u16string& text) {
  if (t.hour >= 24 || t.minute >= 60 || t.second >= 60 || t.milliseconds >= 1000) {
    text.clear();
    return;
  }
  Expand(picture, u"hHmst", [&](std::u16string& out, char16_t c, std::size_t run) {
    const int width = run >= 2 ? 2 : 1;
    switch (c) {
      case u'h': AppendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, width); break;
      case u'H': AppendNumber(out, t.hour, width); break;
      case u'm': AppendNumber(out, t.minute, width); break;
      case u's': AppendNumber(out, t.second, width); break;
      default: {  // t: first character of the marker, tt: all of it
        const std::u16string& marker = t.hour < 12 ? names.am : names.pm;
        out += run >= 2 ? std::u16string_view(marker) : std::u16string_view(marker).substr(0, 1);
      }
    }
  }, text);
}

void FormatDatePicture(const SystemTime& t, std::u16string_view picture, const LocaleNames& names,
                       std::u16string& text) {
  SystemTime check = t;
  check.hour = check.minute = check.second = check.milliseconds = 0;
  if (!base::IsValidSystemTime(check)) {
    text.clear();
    return;
  }
  const int dow = base::DayOfWeek(t.year, t.month, t.day);
  Expand(picture, u"dMy", [&](std::u16string& out, char16_t c, std::size_t run) {
    switch (c) {
      case u'd':
        if (run <= 2) AppendNumber(out, t.day, static_cast<int>(run));
        else out += run == 3 ? names.abbreviated_days[dow] : names.days[dow];
        break;
      case u'M':
        if (run <= 2) AppendNumber(out, t.month, static_cast<int>(run));
        else out += run == 3 ? names.abbreviated_months[t.month - 1] : names.months[t.month - 1];
        break;
      default:  // y: last digit, yy: last two, more: the whole year
        if (run == 1) AppendNumber(out, t.year % 10u, 1);
        else if (run == 2) AppendNumber(out, t.year % 100u, 2);
        else AppendNumber(out, t.year, 4);
    }
  }, text);
}

}  // namespace platform_common
