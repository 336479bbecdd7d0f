// The emulator panel's values go through the real registry file and come
// back as the item's samplers read them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "item/state/device_state.h"
#include "platform/linux/linux.h"
#include "run/device_values.h"

namespace {

class PanelValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tessel2-panel-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    file_ = folder_ + "/registry.reg";
    linux_backend::SetRegistryFile(file_);
    g_device = DeviceState{};
    for (int& need : g_device.need) need = 1;
    g_device.need[kNeedStorageCard] = 0;
  }
  void TearDown() override {
    std::remove(file_.c_str());
    rmdir(folder_.c_str());
    linux_backend::SetRegistryFile("");
    g_device = DeviceState{};
  }
  static bool WriteAll(const DeviceValues& v, std::string& error) {
    return WriteCounts(v, error) && WriteOperator(v, error) && WriteRadios(v, error) &&
           WriteAlarm(v, error) && WriteBattery(v, error) && WriteMemory(v, error) &&
           WriteStorage(v, error);
  }
  std::string folder_, file_;
};

TEST_F(PanelValuesTest, WhatThePanelWritesIsWhatTheItemSamples) {
  DeviceValues v;
  v.unread_sms = 3;
  v.unread_mms = 2;
  v.unread_emails = 1;
  v.missed_calls = 4;
  v.operator_name = "Orvik Mobile";
  v.bluetooth = true;
  v.wifi = true;
  v.alarm_set = true;
  ASSERT_TRUE(ParseAlarmTime("2024-03-16 07:30", v.next_alarm));
  v.has_next_alarm = true;
  v.battery_percent = 50;
  v.charging = true;
  v.memory_total = 128ull << 20;
  v.memory_free = 5ull << 30;  // beyond 32 bits
  v.storage_total = 6ull << 30;
  v.storage_free = 1ull << 30;
  std::string error;
  ASSERT_TRUE(WriteAll(v, error)) << error;

  SampleSystemState();
  SampleDeviceFigures();
  EXPECT_EQ(g_device.unread_sms, 3);
  EXPECT_EQ(g_device.unread_mms, 2);
  EXPECT_EQ(g_device.unread_emails, 1);
  EXPECT_EQ(g_device.missed_calls, 4);
  EXPECT_EQ(g_device.operator_text, u"Orvik Mobile");
  EXPECT_EQ(g_device.bluetooth_on, 1);
  EXPECT_EQ(g_device.wifi_on, 1);
  EXPECT_EQ(g_device.alarm_set, 1);
  EXPECT_EQ(g_device.alarm_time.hour, 7);
  EXPECT_EQ(g_device.alarm_time.minute, 30);
  EXPECT_EQ(g_device.battery_text, u"=D~");
  EXPECT_EQ(g_device.memory_total, v.memory_total);
  EXPECT_EQ(g_device.memory_free, v.memory_free);
  EXPECT_EQ(g_device.main_storage_total, v.storage_total);
  EXPECT_EQ(g_device.main_storage_free, v.storage_free);

  const DeviceValues back = ReadDeviceValues();
  EXPECT_EQ(back.operator_name, v.operator_name);
  EXPECT_TRUE(back.has_next_alarm);
  EXPECT_EQ(back.next_alarm, v.next_alarm);
  EXPECT_TRUE(back.charging);
  EXPECT_EQ(back.storage_free, v.storage_free);

  // Off again, and a battery that is not charging.
  v.bluetooth = v.wifi = v.alarm_set = v.charging = false;
  v.battery_percent = 20;
  ASSERT_TRUE(WriteAll(v, error)) << error;
  SampleSystemState();
  SampleDeviceFigures();
  EXPECT_EQ(g_device.bluetooth_on, 0);
  EXPECT_EQ(g_device.wifi_on, 0);
  EXPECT_EQ(g_device.alarm_set, 0);
  EXPECT_EQ(g_device.battery_text, u"20%");
}

TEST_F(PanelValuesTest, AFileWithUnreadableLinesIsNotRewritten) {
  const std::string broken = "Windows Registry Editor Version 5.00\r\n\r\nthis is no entry\r\n";
  std::ofstream(file_, std::ios::binary) << broken;
  DeviceValues v;
  v.has_next_alarm = ParseAlarmTime("2024-03-16 07:30", v.next_alarm);
  std::string error;
  EXPECT_FALSE(WriteCounts(v, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(WriteAlarm(v, error));
  std::ifstream in(file_, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
}

TEST_F(PanelValuesTest, AlarmTimesMustBeRealDates) {
  SystemTime t;
  EXPECT_TRUE(ParseAlarmTime("2024-02-29 23:59", t));
  EXPECT_EQ(AlarmTimeText(t), "2024-02-29 23:59");
  for (const char* bad : {"2023-02-29 10:00", "2024-03-16 24:00", "2024-03-16 7:3x", "", "2024-03-16"})
    EXPECT_FALSE(ParseAlarmTime(bad, t)) << bad;
}

}  // namespace
