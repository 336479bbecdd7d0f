// Calendar arithmetic on local time records: 100-ns ticks since 1601-01-01,
// as the device's file times count them. Pure; shared by the backends.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace base {

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = 864'000'000'000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// True when the date and time fields name a real moment from 1601 to 30827
// (day_of_week is not looked at).
bool IsValidSystemTime(const SystemTime& t);

// 0 = Sunday ... 6 = Saturday, of a valid date.
int DayOfWeek(int year, int month, int day);

// A record of the given fields, each cast to its 16 bits; day_of_week is
// filled in when they make a valid date and time, and left 0 otherwise.
SystemTime MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int milliseconds = 0);

// False when the record is not a valid date and time.
bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks);
// False for ticks of 2^63 and beyond; day_of_week is filled in.
bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t);

// |a - b| in 100-ns ticks divided by unit (kTicksPerSecond gives seconds); a
// record that is not a valid time counts as tick 0.
double TimeDifference(std::uint64_t unit, const SystemTime& a, const SystemTime& b);

}  // namespace base
