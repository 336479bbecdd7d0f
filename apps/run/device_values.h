// The device state that the emulator's panel plays, read from and written to
// the registry values the item samples.
#pragma once

#include <cstdint>
#include <string>

#include "base/types.h"

struct DeviceValues {
  std::uint32_t unread_sms = 0;
  std::uint32_t unread_mms = 0;
  std::uint32_t unread_emails = 0;
  std::uint32_t missed_calls = 0;
  std::string operator_name;
  bool bluetooth = false;
  bool wifi = false;
  bool alarm_set = false;
  bool has_next_alarm = false;
  SystemTime next_alarm;
  int battery_percent = 100;
  bool charging = false;
  bool no_battery = false;
  std::uint64_t memory_total = 0;  // bytes
  std::uint64_t memory_free = 0;
  std::uint64_t storage_total = 0;
  std::uint64_t storage_free = 0;
};

// What the item would sample now (battery, memory and storage include the
// host's own figures where the registry overrides none).
DeviceValues ReadDeviceValues();

// Each writer stores one group of values; false with the reason when the
// registry file could not be written.
bool WriteCounts(const DeviceValues& v, std::string& error);
bool WriteOperator(const DeviceValues& v, std::string& error);
bool WriteRadios(const DeviceValues& v, std::string& error);
bool WriteAlarm(const DeviceValues& v, std::string& error);
bool WriteBattery(const DeviceValues& v, std::string& error);
bool WriteMemory(const DeviceValues& v, std::string& error);
bool WriteStorage(const DeviceValues& v, std::string& error);

// "YYYY-MM-DD HH:MM" and back; false when the text is no valid time.
std::string AlarmTimeText(const SystemTime& t);
bool ParseAlarmTime(const std::string& text, SystemTime& out);
