/*
 * Checks the calendar arithmetic, the picture formatter and the Linux clock against results
 * written out by hand. The arithmetic and formatter cases run from tables and need no clock or
 * locale, since the formatter is handed its names. The clock cases go through the platform layer
 * and change state the whole process shares: the start set for the clock and the TZ variable. They
 * therefore hand the clock back to the host and restore TZ before they end.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/text.h"
#include "platform/common/picture_format.h"
#include "base/time.h"
#include "platform/linux/linux.h"

namespace {

// The host's names are read once per process: fix them before any test.
const bool kCLocale = [] { return setenv("LC_ALL", "C", 1) == 0; }();

using base::MakeSystemTime;

// Ticks are 100 ns steps from the start of 1601, so 999 ms shows up as 9990000 in the last digits.
// Each record goes to ticks and back, and both directions must agree with the table.
TEST(TimeMath, TicksSince1601) {
  struct Case {
    SystemTime t;
    std::uint64_t ticks;
    int day_of_week;
  };
  // Days of the week count from Sunday as 0, so 1 January 1601 is a Monday. 29 February 2000
  // exists because 400 divides the year. The last row is the latest moment tried, and its ticks
  // still fit below 2^63.
  const Case cases[] = {
      {MakeSystemTime(1601, 1, 1), 0, 1},
      {MakeSystemTime(1970, 1, 1), 116444736000000000u, 4},
      {MakeSystemTime(2000, 2, 29, 23, 59, 59, 999), 125963423999990000u, 2},
      {MakeSystemTime(2024, 12, 31, 12), 133801200000000000u, 2},
      {MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000u, 5},
  };
  for (const Case& c : cases) {
    std::uint64_t ticks = 0;
    ASSERT_TRUE(platform::SystemTimeToTicks(c.t, ticks)) << c.t.year;
    EXPECT_EQ(ticks, c.ticks) << c.t.year;
    SystemTime back;
    ASSERT_TRUE(platform::TicksToSystemTime(ticks, back));
    SystemTime want = c.t;
    // The expected day is taken from the table, so a wrong day filled in by MakeSystemTime can't
    // confirm itself.
    want.day_of_week = static_cast<std::uint16_t>(c.day_of_week);
    EXPECT_EQ(back, want) << c.t.year;
  }
  // Each record breaks one rule: a year before 1601, 29 February in 2100 (divisible by 100 but not
  // by 400), or a month, day, hour, minute, second or millisecond just outside its range.
  const SystemTime invalid[] = {MakeSystemTime(1600, 12, 31),       MakeSystemTime(2100, 2, 29),
                                MakeSystemTime(2023, 13, 1),        MakeSystemTime(2023, 4, 31),
                                MakeSystemTime(2023, 1, 0),         MakeSystemTime(2023, 1, 1, 24),
                                MakeSystemTime(2023, 1, 1, 0, 60),  MakeSystemTime(2023, 1, 1, 0, 0, 60),
                                MakeSystemTime(2023, 1, 1, 0, 0, 0, 1000)};
  for (const SystemTime& t : invalid) {
    std::uint64_t ticks = 42;
    EXPECT_FALSE(platform::SystemTimeToTicks(t, ticks)) << t.year << "-" << t.month << "-" << t.day;
  }
  SystemTime t;
  // 2^63 is the first tick count with the top bit set, and it must be refused.
  EXPECT_FALSE(platform::TicksToSystemTime(1ull << 63, t));
}

// An invalid record keeps the fields it was given and gets day 0. That is also Sunday's number, so
// 0 alone doesn't mark a record as bad.
TEST(TimeMath, MakeSystemTimeFillsTheDayOfAValidRecord) {
  const SystemTime want{.year = 2024, .month = 2, .day_of_week = 4,  // a Thursday
                        .day = 29, .hour = 23, .minute = 59, .second = 58, .milliseconds = 999};
  EXPECT_EQ(MakeSystemTime(2024, 2, 29, 23, 59, 58, 999), want);
  const SystemTime bad = MakeSystemTime(2023, 2, 29, 12);  // no 29 February
  EXPECT_EQ(bad.day, 29);
  EXPECT_EQ(bad.hour, 12);
  EXPECT_EQ(bad.day_of_week, 0);
  // 16 March 2024 is a Saturday, 6, so the 0 here shows that a bad hour alone withholds the day.
  EXPECT_EQ(MakeSystemTime(2024, 3, 16, 24).day_of_week, 0);  // the hour is out of range
}

// Every picture goes through both formatters. Each one replaces its own letters and copies the
// other's unchanged, while both strip quotes in the same way.
TEST(PictureFormat, TimeAndDatePictures) {
  const auto& en = platform_common::EnglishNames();
  const SystemTime evening = MakeSystemTime(2009, 3, 7, 21, 5, 9);  // a Saturday
  const SystemTime midnight = MakeSystemTime(2021, 11, 30, 0, 0, 0);
  struct Case {
    SystemTime t;
    std::u16string_view picture;
    std::u16string_view time, date;
  };
  // Overlong runs act as the longest known form: hhh as hh, dddddd as dddd, yyy as yyyy. A single
  // y is the year within its century without padding, so 2009 gives 9. A doubled quote yields one
  // quote, inside or outside quoted text, and a quote left open runs to the end of the picture.
  const Case cases[] = {
      {evening, u"HH:mm", u"21:05", u"HH:mm"},
      {evening, u"h:mm tt", u"9:05 PM", u"h:mm tt"},
      {evening, u"hh:m:s t", u"09:5:9 P", u"hh:m:s t"},
      {midnight, u"h hh H HH tt", u"12 12 0 00 AM", u"h hh H HH tt"},
      {evening, u"hhh mmm", u"09 05", u"hhh mmm"},
      {evening, u"'at' H 'o''clock'", u"at 21 o'clock", u"at H o'clock"},
      {evening, u"''H''", u"'21'", u"'H'"},
      {evening, u"H 'open", u"21 open", u"H open"},
      {evening, u"dd.MM.yyyy", u"dd.MM.yyyy", u"07.03.2009"},
      {evening, u"d/M/yy y", u"d/M/yy y", u"7/3/09 9"},
      {evening, u"dddd, MMMM d, yyyy", u"dddd, MMMM d, yyyy", u"Saturday, March 7, 2009"},
      {midnight, u"ddd dddddd MMM MMMMM yyy", u"ddd dddddd MMM MMMMM yyy", u"Tue Tuesday Nov November 2021"},
      {evening, u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform_common::FormatTimePicture(c.t, c.picture, en), c.time) << Utf16ToUtf8(c.picture);
    EXPECT_EQ(platform_common::FormatDatePicture(c.t, c.picture, en), c.date) << Utf16ToUtf8(c.picture);
  }
  // The day of the week comes from the date, not from the record.
  SystemTime wrong_day = evening;
  // 3 would be a Wednesday, but 7 March 2009 is a Saturday.
  wrong_day.day_of_week = 3;
  EXPECT_EQ(platform_common::FormatDatePicture(wrong_day, u"dddd", en), u"Saturday");
  // A record with an hour or date out of range formats as empty text.
  EXPECT_EQ(platform_common::FormatTimePicture(MakeSystemTime(2009, 3, 7, 25), u"HH", en), u"");
  EXPECT_EQ(platform_common::FormatDatePicture(MakeSystemTime(2009, 2, 29), u"d", en), u"");

  // A locale without AM and PM texts gets the 24-hour default picture. Its tt turns into nothing,
  // but the space before it stays.
  platform_common::LocaleNames h24 = en;
  h24.am = h24.pm = u"";
  EXPECT_EQ(platform_common::DefaultTimePicture(en), u"h:mm:ss tt");
  EXPECT_EQ(platform_common::DefaultTimePicture(h24), u"HH:mm:ss");
  EXPECT_EQ(platform_common::FormatTimePicture(evening, u"H:mm tt", h24), u"21:05 ");
}

TEST(Clock, HostLocaleFormats) {
  ASSERT_TRUE(kCLocale);
  const SystemTime t = MakeSystemTime(2009, 3, 7, 21, 5, 9);
  // Here an empty picture asks for the locale's default format, whereas the formatter itself turns
  // an empty picture into empty text.
  EXPECT_EQ(platform::FormatTime(t, u""), u"9:05:09 PM");
  EXPECT_EQ(platform::FormatDate(t, u""), u"Saturday, March 7, 2009");
  EXPECT_EQ(platform::FormatTime(t, u"HH:mm"), u"21:05");
  EXPECT_EQ(platform::FormatDate(t, u"ddd MMM"), u"Sat Mar");
}

TEST(Clock, StartedFrozenAndHostTime) {
  const SystemTime start = MakeSystemTime(2009, 3, 7, 23, 59, 59, 900);
  linux_backend::SetClockStart(start, false);
  SystemTime frozen = start;
  frozen.day_of_week = 6;
  EXPECT_EQ(platform::LocalTime(), frozen);

  // The clock now runs on from its start: 23:59:59.900 plus at least 150 ms is past midnight, on
  // Sunday the 8th.
  linux_backend::SetClockStart(start, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const SystemTime later = platform::LocalTime();
  EXPECT_EQ(later.day, 8);  // ran over midnight
  EXPECT_EQ(later.day_of_week, 0);
  EXPECT_EQ(later.hour, 0);

  // The start set above would hide the time zone, so the host's clock must be back before TZ is
  // tried.
  linux_backend::UseHostClock();
  const char* old_tz = std::getenv("TZ");
  // Copied, because the setenv calls below may invalidate the pointer getenv returned.
  const std::string kept = old_tz ? old_tz : "";
  // Three hours apart, read the same second (retried over a second boundary).
  for (int attempt = 0; attempt < 5; ++attempt) {
    setenv("TZ", "UTC0", 1);
    const SystemTime utc = platform::LocalTime();
    // POSIX counts offsets west of Greenwich, so -3 means three hours ahead of UTC. LocalTime has
    // to notice the new TZ on its next call.
    setenv("TZ", "<+03>-3", 1);
    const SystemTime east = platform::LocalTime();
    if (utc.second != east.second) continue;
    EXPECT_EQ(east.hour, (utc.hour + 3) % 24);
    EXPECT_EQ(east.minute, utc.minute);
    break;
  }
  // An unset TZ is removed again rather than set to empty, which would mean UTC instead of the
  // host's zone.
  if (old_tz) setenv("TZ", kept.c_str(), 1);
  else unsetenv("TZ");
  const SystemTime now = platform::LocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_EQ(now.day_of_week, base::DayOfWeek(now.year, now.month, now.day));
}

}  // namespace
