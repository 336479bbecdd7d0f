// Clock, time conversion and the locale's time and date pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.h"

namespace platform {

// The current local time.
SystemTime LocalTime();

// Local time record <-> 100-ns ticks since 1601-01-01 (no time-zone shift).
// False when the record is not a valid date and time.
bool SystemTimeToTicks(const SystemTime& t, std::uint64_t& ticks);
bool TicksToSystemTime(std::uint64_t ticks, SystemTime& t);

// A time with the Windows time picture (h hh H HH m mm s ss t tt, 'quoted');
// an empty picture gives the locale's default time format. The text
// replaces what `out` held, in its storage: a caller that keeps the buffer
// formats the time every second without allocating. `picture` must not
// point into `out`.
void FormatTime(const SystemTime& t, std::u16string_view picture, std::u16string& out);
// A date with the Windows date picture (d dd ddd dddd M MM MMM MMMM y yy
// yyyy, 'quoted'); an empty picture gives the locale's long date.
void FormatDate(const SystemTime& t, std::u16string_view picture, std::u16string& out);

inline std::u16string FormatTime(const SystemTime& t, std::u16string_view picture) {
  std::u16string out;
  FormatTime(t, picture, out);
  return out;
}
inline std::u16string FormatDate(const SystemTime& t, std::u16string_view picture) {
  std::u16string out;
  FormatDate(t, picture, out);
  return out;
}

}  // namespace platform
