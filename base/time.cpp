#include "base/time.h"

namespace base {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar,
// counting in 400-year eras that begin on 1 March.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);             // 0..399
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // 0..365
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;        // 0..146096
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

const std::int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidSystemTime(const SystemTime& t) {
  return t.year >= 1601 && t.year <= 30827 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
         t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

int DayOfWeek(int year, int month, int day) {
  // 1601-01-01 was a Monday.
  std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDays1601;
  return static_cast<int>((days + 1) % 7);
}

SystemTime MakeSystemTime(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  SystemTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  t.milliseconds = static_cast<std::uint16_t>(milliseconds);
  if (IsValidSystemTime(t)) t.day_of_week = static_cast<std::uint16_t>(DayOfWeek(t.year, t.month, t.day));
  return t;
}

bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks) {
  if (!IsValidSystemTime(t)) return false;
  const auto days = static_cast<std::uint64_t>(DaysFromCivil(t.year, t.month, t.day) - kDays1601);
  const std::uint64_t seconds = (t.hour * 60u + t.minute) * 60u + t.second;
  ticks = days * kTicksPerDay + seconds * kTicksPerSecond + t.milliseconds * kTicksPerMillisecond;
  return true;
}

bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t) {
  if (ticks >> 63) return false;
  const auto days = static_cast<std::int64_t>(ticks / kTicksPerDay);
  std::uint64_t rest = ticks % kTicksPerDay;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days + kDays1601, y, m, d);
  SystemTime out;
  out.year = static_cast<std::uint16_t>(y);
  out.month = static_cast<std::uint16_t>(m);
  out.day = static_cast<std::uint16_t>(d);
  out.day_of_week = static_cast<std::uint16_t>((days + 1) % 7);
  out.milliseconds = static_cast<std::uint16_t>(rest % kTicksPerSecond / kTicksPerMillisecond);
  rest /= kTicksPerSecond;
  out.second = static_cast<std::uint16_t>(rest % 60);
  out.minute = static_cast<std::uint16_t>(rest / 60 % 60);
  out.hour = static_cast<std::uint16_t>(rest / 3600);
  t = out;
  return true;
}

double TimeDifference(std::uint64_t unit, const SystemTime& a, const SystemTime& b) {
  std::uint64_t ta = 0, tb = 0;
  SystemTimeToTicks(a, ta);
  SystemTimeToTicks(b, tb);
  const std::uint64_t diff = ta > tb ? ta - tb : tb - ta;
  // A unit of 0 would divide by zero; read it as single ticks.
  return static_cast<double>(diff) / static_cast<double>(unit == 0 ? 1 : unit);
}

}  // namespace base
