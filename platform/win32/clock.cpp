#include "platform/clock.h"

#include <vector>

#include "base/time.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

SYSTEMTIME ToWin(const SystemTime& t) {
  SYSTEMTIME s;
  s.wYear = t.year;
  s.wMonth = t.month;
  s.wDayOfWeek = t.day_of_week;
  s.wDay = t.day;
  s.wHour = t.hour;
  s.wMinute = t.minute;
  s.wSecond = t.second;
  s.wMilliseconds = t.milliseconds;
  return s;
}

SystemTime FromWin(const SYSTEMTIME& s) {
  SystemTime t;
  t.year = s.wYear;
  t.month = s.wMonth;
  t.day_of_week = s.wDayOfWeek;
  t.day = s.wDay;
  t.hour = s.wHour;
  t.minute = s.wMinute;
  t.second = s.wSecond;
  t.milliseconds = s.wMilliseconds;
  return t;
}

// Runs one of the locale's formatting calls into `out`: straight into a
// buffer on the stack when the text fits it (every picture a skin holds),
// else a second time into one of the size the first call reports.
template <typename Format>
void Formatted(Format format, std::u16string& out) {
  out.clear();
  wchar_t small[260];
  int written = format(small, 260);
  if (written > 0) {
    out.assign(reinterpret_cast<const char16_t*>(small), wcslen(small));
    return;
  }
  const int n = format(nullptr, 0);
  if (n <= 0) return;
  std::vector<wchar_t> buf(static_cast<std::size_t>(n));
  written = format(buf.data(), n);
  if (written <= 0) return;
  out.assign(reinterpret_cast<const char16_t*>(buf.data()), wcslen(buf.data()));
}

// The pictures are handed to the locale's calls as given, up to an embedded
// zero, which ends them there too; a short one is copied on the stack.
class Picture {
 public:
  explicit Picture(std::u16string_view picture) {
    std::size_t n = 0;
    while (n < picture.size() && picture[n] != 0) ++n;
    if (n < sizeof small_ / sizeof small_[0]) {
      for (std::size_t i = 0; i < n; ++i) small_[i] = static_cast<wchar_t>(picture[i]);
      small_[n] = 0;
      text_ = small_;
    } else {
      large_ = win32_backend::Wide(picture.substr(0, n));
      text_ = large_.c_str();
    }
    empty_ = n == 0;
  }
  // Null for an empty picture: the locale's default format.
  const wchar_t* get() const { return empty_ ? nullptr : text_; }
  bool empty() const { return empty_; }

 private:
  wchar_t small_[128];
  std::wstring large_;
  const wchar_t* text_ = nullptr;
  bool empty_ = true;
};

}  // namespace

SystemTime LocalTime() {
  SYSTEMTIME s;
  GetLocalTime(&s);
  return FromWin(s);
}

bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks) {
  // Some implementations of the conversion take a 29 February of any year
  // or a 31 April; a record that names no real moment is refused here.
  if (!base::IsValidSystemTime(t)) return false;
  const SYSTEMTIME s = ToWin(t);
  FILETIME f;
  if (!SystemTimeToFileTime(&s, &f)) return false;
  ticks = (std::uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime;
  return true;
}

bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(ticks);
  f.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  SYSTEMTIME s;
  if (!FileTimeToSystemTime(&f, &s)) return false;
  t = FromWin(s);
  return true;
}

void FormatTime(const SystemTime& t, std::u16string_view picture, std::u16string& text) {
  const SYSTEMTIME s = ToWin(t);
  const Picture p(picture);
  const wchar_t* format = p.get();
  Formatted([&](wchar_t* out, int n) {
    return GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &s, format, out, n);
  }, text);
}

void FormatDate(const SystemTime& t, std::u16string_view picture, std::u16string& text) {
  const SYSTEMTIME s = ToWin(t);
  const Picture p(picture);
  const wchar_t* format = p.get();
  const DWORD flags = p.empty() ? DATE_LONGDATE : 0;
  Formatted([&](wchar_t* out, int n) {
    return GetDateFormatW(LOCALE_SYSTEM_DEFAULT, flags, &s, format, out, n);
  }, text);
}

}  // namespace platform
