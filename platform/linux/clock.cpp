// The local time (the host's, or one the program started or froze) and the
// time and date pictures with the host's LC_TIME names.
//
// Empty pictures: the host's locale formats are not written in the Windows
// picture syntax, so fixed pictures stand in for them: "h:mm:ss tt" when the
// locale has AM/PM markers, "HH:mm:ss" when it has none, and the long date
// "dddd, MMMM d, yyyy".
#include "platform/clock.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "base/text.h"
#include "platform/common/picture_format.h"
#include "base/time.h"
#include "platform/linux/linux.h"

namespace {

struct StartedClock {
  bool active = false;
  bool running = false;
  std::uint64_t start_ticks = 0;
  timespec set_at{};  // monotonic
};
StartedClock g_clock;
unsigned g_clock_readings = 0;

// The LC_TIME names of the environment, read once. A private locale object
// leaves the program's global locale alone.
const platform_common::LocaleNames& HostNames() {
  static const platform_common::LocaleNames names = [] {
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (!loc) return platform_common::EnglishNames();
    platform_common::LocaleNames n;
    auto text = [&](nl_item item) { return Utf8ToUtf16(nl_langinfo_l(item, loc)); };
    static constexpr nl_item kDays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static constexpr nl_item kAbDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                           ABDAY_5, ABDAY_6, ABDAY_7};
    static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                            MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static constexpr nl_item kAbMonths[12] = {ABMON_1, ABMON_2, ABMON_3,  ABMON_4,
                                              ABMON_5, ABMON_6, ABMON_7,  ABMON_8,
                                              ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    for (int i = 0; i < 7; ++i) {
      n.days[i] = text(kDays[i]);
      n.abbreviated_days[i] = text(kAbDays[i]);
    }
    for (int i = 0; i < 12; ++i) {
      n.months[i] = text(kMonths[i]);
      n.abbreviated_months[i] = text(kAbMonths[i]);
    }
    n.am = text(AM_STR);
    n.pm = text(PM_STR);
    freelocale(loc);
    return n;
  }();
  return names;
}

std::uint64_t ElapsedTicks(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::int64_t ns = (static_cast<std::int64_t>(now.tv_sec) - since.tv_sec) * 1'000'000'000 +
                    (now.tv_nsec - since.tv_nsec);
  return ns > 0 ? static_cast<std::uint64_t>(ns) / 100 : 0;
}

}  // namespace

namespace linux_backend {

unsigned ClockReadings() { return g_clock_readings; }

void SetClockStart(const SystemTime& start, bool running) {
  std::uint64_t ticks = 0;
  if (!base::SystemTimeToTicks(start, ticks)) return;
  g_clock.active = true;
  g_clock.running = running;
  g_clock.start_ticks = ticks;
  clock_gettime(CLOCK_MONOTONIC, &g_clock.set_at);
}

void UseHostClock() { g_clock = StartedClock{}; }

}  // namespace linux_backend

namespace platform {

SystemTime LocalTime() {
  ++g_clock_readings;
  SystemTime t;
  if (g_clock.active) {
    std::uint64_t ticks = g_clock.start_ticks + (g_clock.running ? ElapsedTicks(g_clock.set_at) : 0);
    if (base::TicksToSystemTime(ticks, t)) return t;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // localtime_r alone sees no change of zone, and tzset looks at the zone
  // file (a system call) each time: once a minute, at the minute's turn when
  // the time text changes anyway, is soon enough for the host's zone, and a
  // changed TZ is seen at once.
  static time_t zone_minute = -1;
  static bool zone_from_tz = false;
  static std::string zone_tz;
  const char* tz = std::getenv("TZ");
  const time_t minute = now.tv_sec / 60;
  if (minute != zone_minute || (tz != nullptr) != zone_from_tz || (tz != nullptr && zone_tz != tz)) {
    tzset();
    zone_minute = minute;
    zone_from_tz = tz != nullptr;
    if (tz != nullptr) zone_tz = tz;
  }
  tm local{};
  localtime_r(&now.tv_sec, &local);
  t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  t.day_of_week = static_cast<std::uint16_t>(local.tm_wday);
  t.day = static_cast<std::uint16_t>(local.tm_mday);
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  // A leap second reads as the last second of its minute.
  t.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
  return t;
}

bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks) {
  return base::SystemTimeToTicks(t, ticks);
}

bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t) {
  return base::TicksToSystemTime(ticks, t);
}

void FormatTime(const SystemTime& t, std::u16string_view picture, std::u16string& out) {
  const auto& names = HostNames();
  if (picture.empty()) picture = platform_common::DefaultTimePicture(names);
  platform_common::FormatTimePicture(t, picture, names, out);
}

void FormatDate(const SystemTime& t, std::u16string_view picture, std::u16string& out) {
  const auto& names = HostNames();
  if (picture.empty()) picture = platform_common::kDefaultLongDatePicture;
  platform_common::FormatDatePicture(t, picture, names, out);
}

}  // namespace platform
