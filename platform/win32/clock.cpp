#include "platform/clock.h"

#include <vector>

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

// Runs one of the locale's formatting calls twice: for the size, then the text.
template <typename Format>
std::u16string Formatted(Format format) {
  const int n = format(nullptr, 0);
  if (n <= 0) return {};
  std::vector<wchar_t> buf(static_cast<std::size_t>(n));
  const int written = format(buf.data(), n);
  if (written <= 0) return {};
  return win32_backend::FromWide(buf.data());
}

// The pictures are handed to the locale's calls as given, up to an embedded
// zero, which ends them there too.
std::wstring Picture(std::u16string_view picture) {
  std::wstring p = win32_backend::Wide(picture);
  p.resize(wcslen(p.c_str()));
  return p;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Some implementations of the conversion take a 29 February of any year or
// a 31 April; a record that names no real moment is refused here.
bool IsValidTime(const SystemTime& t) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return false;
  const int days = kDays[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
  return t.day >= 1 && t.day <= days && t.hour < 24 && t.minute < 60 && t.second < 60 &&
         t.milliseconds < 1000;
}

}  // namespace

SystemTime LocalTime() {
  SYSTEMTIME s;
  GetLocalTime(&s);
  return FromWin(s);
}

bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks) {
  if (!IsValidTime(t)) return false;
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

std::u16string FormatTime(const SystemTime& t, std::u16string_view picture) {
  const SYSTEMTIME s = ToWin(t);
  const std::wstring p = Picture(picture);
  const wchar_t* format = p.empty() ? nullptr : p.c_str();
  return Formatted([&](wchar_t* out, int n) {
    return GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &s, format, out, n);
  });
}

std::u16string FormatDate(const SystemTime& t, std::u16string_view picture) {
  const SYSTEMTIME s = ToWin(t);
  const std::wstring p = Picture(picture);
  const wchar_t* format = p.empty() ? nullptr : p.c_str();
  const DWORD flags = p.empty() ? DATE_LONGDATE : 0;
  return Formatted([&](wchar_t* out, int n) {
    return GetDateFormatW(LOCALE_SYSTEM_DEFAULT, flags, &s, format, out, n);
  });
}

}  // namespace platform
