// The panel's values in the registry, at the keys the item's samplers read.
#include "run/device_values.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "platform/clock.h"
#include "base/time.h"
#include "platform/figures.h"
#include "platform/linux/linux.h"
#include "platform/registry.h"

namespace {

using platform::RegRoot;

constexpr std::u16string_view kPhoneKey = u"System\\State\\Phone";
constexpr std::u16string_view kHardwareKey = u"System\\State\\Hardware";
constexpr std::u16string_view kAlarmsKey = u"System\\State\\Shell\\Alarms";
// This path and the next end in a separator, because a slot number or a group name is appended to
// them.
constexpr std::u16string_view kClockKey = u"Software\\Microsoft\\Clock\\";
constexpr std::u16string_view kEmulatorKey = u"Software\\Orvik\\Tessel2\\Emulator\\";

// Names one DWORD counter under the current user. ReadDeviceValues and WriteCounts share these
// constants, so both sides use the same place.
struct Count {
  std::u16string_view key;
  std::u16string_view value;
};
constexpr Count kSms{u"System\\State\\Messages\\sms\\Unread", u"Count"};
constexpr Count kMms{u"System\\State\\Messages\\mms\\Unread", u"Count"};
constexpr Count kEmails{u"System\\State\\Messages\\TotalEmail\\Unread", u"Count"};
constexpr Count kMissed{kPhoneKey, u"Missed Call Count"};

// Radio values as the shell publishes them: Bluetooth off is 0, Wi-Fi off 1.
constexpr std::uint32_t kBluetoothOn = 1, kBluetoothOff = 0;
constexpr std::uint32_t kWifiOn = 2, kWifiOff = 1;

// Owns an open registry key and closes it at the end of the scope. Copying is deleted because two
// owners would close the same key twice. Callers test get() for null before using the key.
class Key {
 public:
  Key(RegRoot root, std::u16string_view path, bool create)
      : key_(create ? platform::RegCreateKey(root, path) : platform::RegOpenKey(root, path)) {}
  ~Key() { platform::RegCloseKey(key_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  platform::RegistryKey* get() const { return key_; }

 private:
  platform::RegistryKey* key_;
};

// A missing key and a missing value both give nullopt, and the caller picks the fallback: counts
// become 0, radios keep the struct's default.
std::optional<std::uint32_t> ReadDword(RegRoot root, std::u16string_view path, std::u16string_view name) {
  Key key(root, path, false);
  std::uint32_t v = 0;
  if (key.get() == nullptr || !platform::RegGetDword(key.get(), name, v)) return std::nullopt;
  return v;
}

// Call this right after a failed write, as it asks the backend for its current problems. Only the
// first one is quoted; with none, the text stops at "was not written".
std::string WriteProblem() {
  std::string text = "the registry file " + linux_backend::RegistryFile() + " was not written";
  const auto problems = linux_backend::RegistryProblems();
  if (!problems.empty())
    text += ": line " + std::to_string(problems.front().line) + ": " + problems.front().message;
  return text;
}

bool WriteDwords(RegRoot root, std::u16string_view path,
                 std::initializer_list<std::pair<std::u16string_view, std::uint32_t>> values,
                 std::string& error) {
  Key key(root, path, true);
  bool ok = key.get() != nullptr;
  // The && stops at the first failure: later values are not tried, and earlier ones are not rolled
  // back.
  for (const auto& [name, v] : values) ok = ok && platform::RegSetDword(key.get(), name, v);
  if (!ok) error = WriteProblem();
  return ok;
}

// Works as WriteDwords does, for text values; error is set only on failure.
bool WriteStrings(RegRoot root, std::u16string_view path,
                  std::initializer_list<std::pair<std::u16string_view, std::u16string>> values,
                  std::string& error) {
  Key key(root, path, true);
  bool ok = key.get() != nullptr;
  for (const auto& [name, v] : values) ok = ok && platform::RegSetString(key.get(), name, v);
  if (!ok) error = WriteProblem();
  return ok;
}

bool WriteQword(RegRoot root, std::u16string_view path, std::u16string_view name, std::uint64_t value,
                std::string& error) {
  Key key(root, path, true);
  const bool ok = key.get() != nullptr && platform::RegSetQword(key.get(), name, value);
  if (!ok) error = WriteProblem();
  return ok;
}

// Byte counts are stored as decimal text, so they may exceed 4294967295, the most a DWORD holds.
std::u16string Decimal(std::uint64_t v) { return Utf8ToUtf16(std::to_string(v)); }

}  // namespace

DeviceValues ReadDeviceValues() {
  DeviceValues v;
  const auto count = [](const Count& c) {
    return ReadDword(RegRoot::current_user, c.key, c.value).value_or(0);
  };
  v.unread_sms = count(kSms);
  v.unread_mms = count(kMms);
  v.unread_emails = count(kEmails);
  v.missed_calls = count(kMissed);
  {
    // The block closes the key before the next group is read. Without a stored name, operator_name
    // stays empty.
    Key key(RegRoot::local_machine, kPhoneKey, false);
    std::u16string name;
    if (key.get() != nullptr && platform::RegGetString(key.get(), u"Current Operator Name", name))
      v.operator_name = Utf16ToUtf8(name);
  }
  // Any value but 0 and 8 counts as on. A missing value leaves the radio off.
  if (auto bt = ReadDword(RegRoot::local_machine, kHardwareKey, u"Bluetooth")) v.bluetooth = *bt != 0 && *bt != 8;
  // Here 1 and 5 mean off, so the 2 that WriteRadios stores reads back as on.
  if (auto wifi = ReadDword(RegRoot::local_machine, kHardwareKey, u"Wifi")) v.wifi = *wifi != 1 && *wifi != 5;
  // Looks at clock slots 0 to 2; one slot with non-zero flags is enough.
  for (int i = 0; i < 3; ++i)
    if (ReadDword(RegRoot::local_machine, std::u16string(kClockKey) + DecimalText(i), u"AlarmFlags").value_or(0) != 0)
      v.alarm_set = true;
  {
    // True only if the key opens, the value reads and the ticks convert to a time; the chain stops
    // at the first step that fails.
    Key key(RegRoot::current_user, kAlarmsKey, false);
    std::uint64_t ticks = 0;
    v.has_next_alarm = key.get() != nullptr && platform::RegGetQword(key.get(), u"Next", ticks) &&
                       platform::TicksToSystemTime(ticks, v.next_alarm);
  }
  platform::PowerStatus power;
  if (platform::GetPowerStatus(power)) {
    v.no_battery = power.battery_flag == platform::kBatteryNoBattery;
    // The unknown flag is ruled out first, so that its bits are not taken for the charging bit.
    v.charging = power.battery_flag != platform::kBatteryUnknown && (power.battery_flag & platform::kBatteryCharging);
    // Anything above 100 becomes 100, including the 255 that WriteBattery stores when there is no
    // battery.
    v.battery_percent = power.battery_life_percent <= 100 ? power.battery_life_percent : 100;
  }
  platform::MemoryStatus memory;
  platform::GetMemoryStatus(memory);
  v.memory_total = memory.total;
  v.memory_free = memory.available;
  // Read into locals, so a failed query leaves both storage figures at 0.
  std::uint64_t free = 0, total = 0;
  if (platform::GetDiskFreeSpace(u"", free, total)) {
    v.storage_total = total;
    v.storage_free = free;
  }
  return v;
}

bool WriteCounts(const DeviceValues& v, std::string& error) {
  // Each counter has its own key, opened in turn. A failure ends the loop, with the counters
  // before it already set.
  for (const auto& [c, n] : {std::pair{kSms, v.unread_sms}, std::pair{kMms, v.unread_mms},
                             std::pair{kEmails, v.unread_emails}, std::pair{kMissed, v.missed_calls}})
    if (!WriteDwords(RegRoot::current_user, c.key, {{c.value, n}}, error)) return false;
  return true;
}

// The path is the same as for missed calls, but under the local machine root instead of the
// current user.
bool WriteOperator(const DeviceValues& v, std::string& error) {
  return WriteStrings(RegRoot::local_machine, kPhoneKey,
                      {{u"Current Operator Name", Utf8ToUtf16(v.operator_name)}}, error);
}

bool WriteRadios(const DeviceValues& v, std::string& error) {
  return WriteDwords(RegRoot::local_machine, kHardwareKey,
                     {{u"Bluetooth", v.bluetooth ? kBluetoothOn : kBluetoothOff},
                      {u"Wifi", v.wifi ? kWifiOn : kWifiOff}},
                     error);
}

bool WriteAlarm(const DeviceValues& v, std::string& error) {
  // Writes slot 0 only. If this fails, the time of the next alarm is not attempted.
  if (!WriteDwords(RegRoot::local_machine, std::u16string(kClockKey) + u"0",
                   {{u"AlarmFlags", v.alarm_set ? 1u : 0u}}, error))
    return false;
  std::uint64_t ticks = 0;
  if (!v.has_next_alarm || !platform::SystemTimeToTicks(v.next_alarm, ticks)) return true;
  return WriteQword(RegRoot::current_user, kAlarmsKey, u"Next", ticks, error);
}

bool WriteBattery(const DeviceValues& v, std::string& error) {
  // The order of the tests decides: no battery beats charging, and charging beats the level.
  // Critical must come before low, since 3 is also below 33. So 80 gives high, 20 low and 3
  // critical, while 33 to 66 keeps the flag at 0.
  std::uint32_t flag = 0;
  if (v.no_battery)
    flag = platform::kBatteryNoBattery;
  else if (v.charging)
    flag = platform::kBatteryCharging;
  else if (v.battery_percent > 66)
    flag = platform::kBatteryHigh;
  else if (v.battery_percent < 5)
    flag = platform::kBatteryCritical;
  else if (v.battery_percent < 33)
    flag = platform::kBatteryLow;
  const std::uint32_t percent = v.no_battery ? 255u : static_cast<std::uint32_t>(v.battery_percent);
  return WriteDwords(RegRoot::local_machine, std::u16string(kEmulatorKey) + u"Power",
                     {{u"BatteryFlag", flag}, {u"BatteryLifePercent", percent}}, error);
}

bool WriteMemory(const DeviceValues& v, std::string& error) {
  return WriteStrings(RegRoot::local_machine, std::u16string(kEmulatorKey) + u"Memory",
                      {{u"Total", Decimal(v.memory_total)}, {u"Free", Decimal(v.memory_free)}}, error);
}

bool WriteStorage(const DeviceValues& v, std::string& error) {
  // Total and free share one value, named by a single backslash, with a space between: 1000 bytes
  // with 400 free become "1000 400".
  return WriteStrings(RegRoot::local_machine, std::u16string(kEmulatorKey) + u"Storage",
                      {{u"\\", Decimal(v.storage_total) + u" " + Decimal(v.storage_free)}}, error);
}

std::string AlarmTimeText(const SystemTime& t) {
  char text[32];
  // Zero-padded to the layout ParseAlarmTime reads, so the text can be parsed back. snprintf cuts
  // at the buffer's size instead of overrunning it.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

bool ParseAlarmTime(const std::string& text, SystemTime& out) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  // The extra %c catches trailing text: a letter after the minutes makes six conversions, and the
  // text is refused. The widths are upper limits, so a single-digit hour such as 7 passes.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u%c", &y, &mo, &d, &h, &mi, &tail) != 5) return false;
  const SystemTime t = base::MakeSystemTime(y, mo, d, h, mi);
  // The scan checks only the shape, so a month of 13 gets this far and is refused here. The
  // caller's out is left unchanged on failure.
  if (!base::IsValidSystemTime(t)) return false;
  out = t;
  return true;
}
