// A clock that stands where the test puts it; English names and pictures.
#include "platform/clock.h"
#include "platform/common/picture_format.h"
#include "base/time.h"
#include "platform/fake/fake.h"

namespace {

SystemTime StartTime() { return fake::MakeTime(2024, 3, 15, 12, 0, 0); }

SystemTime g_now = StartTime();

}  // namespace

namespace platform {

SystemTime LocalTime() { return g_now; }

bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks) {
  return base::SystemTimeToTicks(t, ticks);
}

bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t) {
  return base::TicksToSystemTime(ticks, t);
}

void FormatTime(const SystemTime& t, std::u16string_view picture, std::u16string& out) {
  const auto& names = platform_common::EnglishNames();
  if (picture.empty()) picture = platform_common::DefaultTimePicture(names);
  platform_common::FormatTimePicture(t, picture, names, out);
}

void FormatDate(const SystemTime& t, std::u16string_view picture, std::u16string& out) {
  const auto& names = platform_common::EnglishNames();
  platform_common::FormatDatePicture(
      t, picture.empty() ? platform_common::kDefaultLongDatePicture : picture, names, out);
}

}  // namespace platform

namespace fake {

SystemTime MakeTime(int year, int month, int day, int hour, int minute, int second) {
  return base::MakeSystemTime(year, month, day, hour, minute, second);
}

void SetLocalTime(const SystemTime& t) { g_now = t; }

namespace detail {
void ResetClock() { g_now = StartTime(); }
}  // namespace detail

}  // namespace fake
