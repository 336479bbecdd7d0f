// Where a device publishes the state values that the samplers read, named
// once for the samplers and for the programs that play a device's part.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry.h"

namespace state_keys {

struct StateValue {
  platform::RegRoot root;
  std::u16string_view key;
  std::u16string_view name;
};

using platform::RegRoot;

// Non-zero flags of any of the three clock alarms: an alarm is set.
constexpr StateValue kAlarmFlags[3] = {
    {RegRoot::local_machine, u"Software\\Microsoft\\Clock\\0", u"AlarmFlags"},
    {RegRoot::local_machine, u"Software\\Microsoft\\Clock\\1", u"AlarmFlags"},
    {RegRoot::local_machine, u"Software\\Microsoft\\Clock\\2", u"AlarmFlags"}};
// The next alarm: eight bytes, 100-ns ticks since 1601.
constexpr StateValue kNextAlarm{RegRoot::current_user, u"System\\State\\Shell\\Alarms", u"Next"};
constexpr StateValue kOperatorName{RegRoot::local_machine, u"System\\State\\Phone",
                                   u"Current Operator Name"};
constexpr StateValue kMissedCalls{RegRoot::current_user, u"System\\State\\Phone", u"Missed Call Count"};
constexpr StateValue kUnreadSms{RegRoot::current_user, u"System\\State\\Messages\\sms\\Unread", u"Count"};
constexpr StateValue kUnreadMms{RegRoot::current_user, u"System\\State\\Messages\\mms\\Unread", u"Count"};
constexpr StateValue kUnreadEmails{RegRoot::current_user, u"System\\State\\Messages\\TotalEmail\\Unread",
                                   u"Count"};
// Both radios sit in one key. Bluetooth 0 and 8 are off, Wi-Fi 1 and 5.
constexpr std::u16string_view kHardwareKey = u"System\\State\\Hardware";
constexpr StateValue kBluetooth{RegRoot::local_machine, kHardwareKey, u"Bluetooth"};
constexpr StateValue kWifi{RegRoot::local_machine, kHardwareKey, u"Wifi"};

// The default storage card's folder, for fields that name no card.
constexpr StateValue kStorageCardPath{RegRoot::current_user, u"Software\\Microsoft\\File Explorer",
                                      u"StorageCardPath"};

inline bool BluetoothOn(std::uint32_t v) { return v != 0 && v != 8; }
inline bool WifiOn(std::uint32_t v) { return v != 1 && v != 5; }

}  // namespace state_keys
