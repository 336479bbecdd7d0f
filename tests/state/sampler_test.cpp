// The two samplers: what they read, the changes they report and the state
// events they fire, over the fake registry and figures.
#include <gtest/gtest.h>

#include "item/state/device_state.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/registry.h"
#include "tests/state/fixture.h"

using platform::RegRoot;

namespace {

// The tests put values into the fake registry or the fake figures, set entries of g_device.need,
// call SampleSystemState or SampleDeviceFigures, and then look at the returned change flag, the
// fields of g_device and the recorded launches. Registry values go through the first sampler;
// battery, memory and storage go through the second. Device state lasts from one sample to the
// next, so the order of calls inside a test matters: a second call with the same input is expected
// to return false. Loops that check separate cases call Clear first, so one case's state does not
// hide the next one's change.
constexpr auto HKLM = RegRoot::local_machine;
constexpr auto HKCU = RegRoot::current_user;
constexpr char16_t kHardware[] = u"System\\State\\Hardware";
constexpr char16_t kPhone[] = u"System\\State\\Phone";

// Item 9 is the first item of the skin and owns the events that AddWatchedEvent adds. Because
// launches are compared as whole lists, an event that should have stayed quiet shows up as an
// extra name.
class SamplerTest : public ItemTest {
 protected:
  // Every event's action launches a file named after its kind, so the
  // launch record shows which events ran, in which order.
  static void AddWatchedEvent(int kind, std::u16string name = {}) {
    // An explicit name tells two events of one kind apart. Without it the kind's own word is used,
    // such as bt_on for kEventBtOn.
    if (name.empty()) name = EventKindWord(kind);
    const std::u16string file = u"\\ev\\" + name;
    fake::AddFile(file, "x");
    AddEvent(9, kind, file);
  }
  static std::vector<std::u16string> Ran() {
    std::vector<std::u16string> names;
    // The folder prefix is four characters long, so what is left is the name given to
    // AddWatchedEvent. The record is cumulative: a test that samples more than once finds the
    // earlier names first.
    for (const auto& path : fake::Launches()) names.push_back(path.substr(4));
    return names;
  }
  void SetUp() override {
    ItemTest::SetUp();
    AddItem(9, kItemText);
  }
};

using Names = std::vector<std::u16string>;

// The count is a pointer to member, so one loop can check a different field of g_device for each
// row while the steps stay the same.
struct CountCase {
  const char* what;
  int need;
  RegRoot root;
  std::u16string key;
  std::u16string value;
  std::int32_t DeviceState::*count;
  int zero_kind;
  int nonzero_kind;
};

const CountCase kCountCases[] = {
    {"calls", kNeedMissedCalls, HKCU, kPhone, u"Missed Call Count", &DeviceState::missed_calls,
     kEventNoCalls, kEventMissedCalls},
    {"sms", kNeedUnreadSms, HKCU, u"System\\State\\Messages\\sms\\Unread", u"Count",
     &DeviceState::unread_sms, kEventNoSms, kEventUnreadSms},
    {"mms", kNeedUnreadMms, HKCU, u"System\\State\\Messages\\mms\\Unread", u"Count",
     &DeviceState::unread_mms, kEventNoMms, kEventUnreadMms},
    {"emails", kNeedUnreadEmails, HKCU, u"System\\State\\Messages\\TotalEmail\\Unread", u"Count",
     &DeviceState::unread_emails, kEventNoEmails, kEventUnreadEmails},
};

TEST_F(SamplerTest, CountTransitionsFireTheirKinds) {
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.what);
    // A cleared state makes the stored count 0, which is what lets the first step's 0 pass as no
    // change for every counter.
    Clear();
    AddItem(9, kItemText);
    AddWatchedEvent(c.zero_kind, u"zero");
    AddWatchedEvent(c.nonzero_kind, u"some");
    g_device.need[c.need] = 1;
    // Events follow a change of the stored count, not its level: 3 after 3 runs nothing, 3 to 2
    // runs the nonzero kind again, and 5 to a missing value runs the zero kind. Each step builds
    // on the one before, so a row cannot be moved or removed without checking its neighbours.
    struct Step {
      std::int32_t value;  // -1: the value is missing
      bool changed;
      Names ran;
    } steps[] = {
        {0, false, {}},         // first sample after a load: 0 is no news
        {3, true, {u"some"}},
        {3, false, {}},
        {2, true, {u"some"}},   // a count going down but not to 0
        {0, true, {u"zero"}},
        {5, true, {u"some"}},
        {-1, true, {u"zero"}},  // a missing value reads as 0
    };
    for (const Step& s : steps) {
      if (s.value < 0) fake::RemoveValue(c.root, c.key, c.value);
      else fake::PutDword(c.root, c.key, c.value, static_cast<std::uint32_t>(s.value));
      // The length before the sample marks where this step's own names begin. At the step from 3
      // to 2 one launch is already recorded, so one name is erased and a single "some" is left to
      // compare.
      const std::size_t before = fake::Launches().size();
      EXPECT_EQ(SampleSystemState(), s.changed) << s.value;
      Names ran = Ran();
      ran.erase(ran.begin(), ran.begin() + static_cast<std::ptrdiff_t>(before));
      EXPECT_EQ(ran, s.ran) << s.value;
      EXPECT_EQ(g_device.*c.count, s.value < 0 ? 0 : s.value);
    }
  }
}

TEST_F(SamplerTest, RadioValues) {
  // In the Bluetooth rows that are on, bit 0 or bit 1 is set; 8 has neither. In the Wifi rows that
  // are on, bit 0 is clear, so 18 is on and 5 is off. A missing Wifi value is off although a
  // stored 0 is on, so absence must not be read as 0 there.
  struct Case {
    const char16_t* name;
    std::int64_t value;  // -1: missing
    bool on;
  } cases[] = {
      {u"Bluetooth", 0, false}, {u"Bluetooth", 8, false}, {u"Bluetooth", 1, true},
      {u"Bluetooth", 9, true},  {u"Bluetooth", 2, true},  {u"Bluetooth", -1, false},
      {u"Wifi", 1, false},      {u"Wifi", 5, false},      {u"Wifi", 0, true},
      {u"Wifi", 2, true},       {u"Wifi", 18, true},      {u"Wifi", -1, false},
  };
  for (const Case& c : cases) {
    // Both flags start at 0, so turning on is the only change possible and the return value must
    // equal the expected flag.
    Clear();
    // The Wifi rows run under this need too, because either radio's need reads both values.
    g_device.need[kNeedBluetooth] = 1;
    // Creating the key by itself makes a -1 row test a missing value inside an existing key, not a
    // missing key.
    fake::PutKey(HKLM, kHardware);
    if (c.value >= 0) fake::PutDword(HKLM, kHardware, c.name, static_cast<std::uint32_t>(c.value));
    EXPECT_EQ(SampleSystemState(), c.on) << Utf16ToUtf8(c.name) << " " << c.value;
    const std::int32_t flag = std::u16string_view(c.name) == u"Wifi" ? g_device.wifi_on : g_device.bluetooth_on;
    EXPECT_EQ(flag, c.on ? 1 : 0) << Utf16ToUtf8(c.name) << " " << c.value;
  }
}

TEST_F(SamplerTest, EitherRadioNeedReadsBothAndFiresInEventListOrder) {
  AddWatchedEvent(kEventWifiOff);
  AddWatchedEvent(kEventBtOn);
  AddWatchedEvent(kEventBtOn, u"bt_on again");
  AddWatchedEvent(kEventWifiOn);
  AddWatchedEvent(kEventUnreadSms);
  AddWatchedEvent(kEventBtOff);
  g_device.need[kNeedWifi] = 1;  // only Wi-Fi, as a skin with [wifi] alone
  g_device.need[kNeedUnreadSms] = 1;
  fake::PutDword(HKLM, kHardware, u"Bluetooth", 1);
  fake::PutDword(HKLM, kHardware, u"Wifi", 0);
  fake::PutDword(HKCU, u"System\\State\\Messages\\sms\\Unread", u"Count", 3);
  EXPECT_TRUE(SampleSystemState());
  // The SMS count is read before the radios; the events still run in list order.
  EXPECT_EQ(Ran(), (Names{u"bt_on", u"bt_on again", u"wifi_on", u"unread_sms"}));

  // Both radios go off while the SMS count stays at 3. The first four names belong to the earlier
  // sample, and unread_sms must not appear again after them.
  fake::PutDword(HKLM, kHardware, u"Wifi", 5);
  fake::PutDword(HKLM, kHardware, u"Bluetooth", 8);
  EXPECT_TRUE(SampleSystemState());
  const Names ran = Ran();
  EXPECT_EQ(Names(ran.begin() + 4, ran.end()), (Names{u"wifi_off", u"bt_off"}));
  EXPECT_FALSE(SampleSystemState());
}

TEST_F(SamplerTest, EventActionsSeeEveryValueStored) {
  // A hide action of the first event and a launch of the second both run;
  // the state is complete before either does.
  AddItem(4, kItemText);
  // Item 4 is added after item 9, which makes it items[1], and its event comes first in the list.
  // Hiding it must not end the walk before the second event has run.
  AddEvent(4, kEventMissedCalls, u"hide");
  AddWatchedEvent(kEventMissedCalls, u"second");
  g_device.need[kNeedMissedCalls] = 1;
  fake::PutDword(HKCU, kPhone, u"Missed Call Count", 2);
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_skin.items[1].visible, 0);
  EXPECT_EQ(Ran(), Names{u"second"});
  EXPECT_EQ(g_device.missed_calls, 2);
}

TEST_F(SamplerTest, AlarmSetByAnyOfTheThreeClocks) {
  AddWatchedEvent(kEventAlarmOn);
  AddWatchedEvent(kEventAlarmOff);
  g_device.need[kNeedAlarm] = 1;
  g_skin.settings.format_time = u"HH:mm";
  // Clock 0 is present with a zero flag and clock 2 has no value at all. The one nonzero flag of
  // clock 1 is enough.
  fake::PutDword(HKLM, u"Software\\Microsoft\\Clock\\0", u"AlarmFlags", 0);
  fake::PutDword(HKLM, u"Software\\Microsoft\\Clock\\1", u"AlarmFlags", 1);
  std::uint64_t ticks = 0;
  ASSERT_TRUE(platform::SystemTimeToTicks(fake::MakeTime(2024, 3, 16, 6, 45), ticks));
  fake::PutQword(HKCU, u"System\\State\\Shell\\Alarms", u"Next", ticks);

  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_set, 1);
  EXPECT_EQ(g_device.alarm_text, u"06:45");
  EXPECT_EQ(g_device.alarm_time, fake::MakeTime(2024, 3, 16, 6, 45));
  EXPECT_EQ(Ran(), Names{u"alarm_on"});
  EXPECT_FALSE(SampleSystemState());  // same "Next": no change

  // Written through the registry seam, as the emulator's panel does.
  ASSERT_TRUE(platform::SystemTimeToTicks(fake::MakeTime(2024, 3, 17, 7, 0), ticks));
  platform::RegistryKey* alarms = platform::RegOpenKey(HKCU, u"System\\State\\Shell\\Alarms");
  // The name is spelled NEXT here and must replace the value stored as Next, so this step also
  // relies on value names being matched without regard to case.
  EXPECT_TRUE(platform::RegSetQword(alarms, u"NEXT", ticks));
  platform::RegCloseKey(alarms);
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_text, u"07:00");
  // Moving an alarm that is already set changes its text and time but fires nothing; the list
  // still holds the single alarm_on from the first sample.
  EXPECT_EQ(Ran(), Names{u"alarm_on"});

  // The same alarm under another skin's time picture.
  g_skin.settings.format_time = u"H.mm";
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_text, u"7.00");
  g_skin.settings.format_time = u"HH:mm";
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_text, u"07:00");

  // "Next" unreadable while set: empty text, the time kept.
  fake::RemoveValue(HKCU, u"System\\State\\Shell\\Alarms", u"Next");
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_text, u"");
  EXPECT_EQ(g_device.alarm_time, fake::MakeTime(2024, 3, 17, 7, 0));

  fake::PutDword(HKLM, u"Software\\Microsoft\\Clock\\1", u"AlarmFlags", 0);
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_set, 0);
  EXPECT_EQ(Ran(), (Names{u"alarm_on", u"alarm_off"}));
}

TEST_F(SamplerTest, NoAlarmReportsAChangeOnlyWhenTheTextChanges) {
  g_device.need[kNeedAlarm] = 1;
  // The leftover text is the only thing that differs from a device without an alarm. The first
  // sample clears it and reports that; the later ones find it already empty.
  g_device.alarm_text = u"06:45";  // survives a load
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.alarm_text, u"");
  EXPECT_FALSE(SampleSystemState());
  EXPECT_FALSE(SampleSystemState());
  EXPECT_TRUE(fake::Launches().empty());
}

TEST_F(SamplerTest, OperatorTextAndThePhoneOffSubstitute) {
  g_device.need[kNeedOperator] = 1;
  g_skin.settings.phone_off = u"No network";
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, u"No network");
  EXPECT_FALSE(SampleSystemState());  // the substitute in place is no news
  EXPECT_FALSE(SampleSystemState());

  fake::PutString(HKLM, kPhone, u"Current Operator Name", u"Telia");
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, u"Telia");
  EXPECT_FALSE(SampleSystemState());

  // A name of more than 129 characters does not fit the value's buffer.
  fake::PutString(HKLM, kPhone, u"Current Operator Name", std::u16string(130, u'n'));
  // An unreadable name is treated like a missing one: the substitute returns, not a shortened
  // name. At 129 characters the name is read whole.
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, u"No network");
  fake::PutString(HKLM, kPhone, u"Current Operator Name", std::u16string(129, u'n'));
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, std::u16string(129, u'n'));
}

TEST_F(SamplerTest, OperatorWithoutPhoneOffStaysEmptyQuietly) {
  g_device.need[kNeedOperator] = 1;
  g_device.operator_text = u"Telia";
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, u"");
  EXPECT_FALSE(SampleSystemState());
}

TEST_F(SamplerTest, BatteryText) {
  // A charging flag counts only when it stands alone, so high plus charging still shows its
  // percentage. An unknown percentage gives dashes, while a real 0 gives 0%. When the power call
  // fails, the text stays as it was, which is empty after Clear.
  struct Case {
    std::uint8_t flag;
    std::uint8_t percent;
    bool fails;
    std::u16string text;
  } cases[] = {
      {platform::kBatteryHigh, 87, false, u"87%"},
      {platform::kBatteryHigh | platform::kBatteryCharging, 90, false, u"90%"},  // 9 is not 8
      {platform::kBatteryCharging, 50, false, u"=D~"},
      {platform::kBatteryNoBattery, 0, false, u"--"},
      {platform::kBatteryUnknown, 255, false, u"--"},  // unknown is not 255%
      {platform::kBatteryLow, 255, false, u"--"},
      {platform::kBatteryCritical, 0, false, u"0%"},
      {platform::kBatteryHigh, 87, true, u""},
  };
  for (const Case& c : cases) {
    Clear();
    g_device.need[kNeedBattery] = 1;
    fake::SetPowerStatus(c.flag, c.percent);
    fake::SetPowerFails(c.fails);
    EXPECT_EQ(SampleDeviceFigures(), !c.text.empty()) << int(c.flag) << " " << int(c.percent);
    EXPECT_EQ(g_device.battery_text, c.text) << int(c.flag) << " " << int(c.percent);
    EXPECT_FALSE(SampleDeviceFigures());
  }
}

TEST_F(SamplerTest, MemoryAndStorageFigures) {
  g_device.need[kNeedMemory] = 1;
  g_device.need[kNeedMainStorage] = 1;
  g_device.need[kNeedStorageCard] = 1;
  // The three paths stand for a card that is present, one that is absent at first and an empty
  // path, which on the fake would name the main storage.
  g_device.storage_cards = {{u"\\Storage Card", 0, 0}, {u"\\SD Card", 0, 0}, {u"", 0, 0}};
  fake::SetMemoryStatus(64 << 20, 16 << 20);
  fake::SetDiskSpace(u"", 1000, 4000);  // the main storage
  // The case differs from the listed path, yet the figures must reach the first card.
  fake::SetDiskSpace(u"\\storage card", 10, 20);
  EXPECT_TRUE(SampleDeviceFigures());
  EXPECT_EQ(g_device.memory_total, 64u << 20);
  EXPECT_EQ(g_device.memory_free, 16u << 20);
  EXPECT_EQ(g_device.main_storage_free, 1000u);
  EXPECT_EQ(g_device.main_storage_total, 4000u);
  EXPECT_EQ(g_device.storage_cards[0].free, 10u);
  EXPECT_EQ(g_device.storage_cards[0].total, 20u);
  // Neither the absent card nor the empty path reads the main storage's figures.
  EXPECT_EQ(g_device.storage_cards[1].total, 0u);
  EXPECT_EQ(g_device.storage_cards[2].total, 0u);
  EXPECT_FALSE(SampleDeviceFigures());

  fake::SetDiskSpace(u"\\SD Card", 5, 50);
  EXPECT_TRUE(SampleDeviceFigures());
  EXPECT_EQ(g_device.storage_cards[1].total, 50u);

  // A card taken out keeps its last figures.
  fake::RemoveDisk(u"\\Storage Card");
  fake::RemoveDisk(u"");
  // A failed disk query leaves the old figures and reports no change, for the main storage as well
  // as for the card.
  EXPECT_FALSE(SampleDeviceFigures());
  EXPECT_EQ(g_device.storage_cards[0].total, 20u);
  EXPECT_EQ(g_device.main_storage_total, 4000u);

  fake::SetMemoryStatus(64 << 20, 15 << 20);
  EXPECT_TRUE(SampleDeviceFigures());
}

TEST_F(SamplerTest, WithoutNeedsNothingIsReadOrChanged) {
  // Values that a read would change, and events that would fire.
  AddEvent(9, kEventOnclick, u"hide");
  fake::PutDword(HKCU, u"System\\State\\Messages\\sms\\Unread", u"Count", 3);
  fake::PutDword(HKLM, kHardware, u"Wifi", 0);
  fake::SetMemoryStatus(100, 50);
  g_device.storage_cards = {{u"\\Storage Card", 0, 0}};
  g_skin.settings.phone_off = u"No network";
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_FALSE(SampleSystemState());
    EXPECT_FALSE(SampleDeviceFigures());
  }
  // The counters show that the samplers skipped the reads altogether, which unchanged fields alone
  // could not prove.
  EXPECT_EQ(fake::RegistryReads(), 0);
  EXPECT_EQ(fake::FigureReads(), 0);
  EXPECT_EQ(g_device.operator_text, u"");
  EXPECT_EQ(g_skin.items[0].visible, 1);
}

TEST_F(SamplerTest, EveryKeyOpenedIsClosed) {
  for (auto& n : g_device.need) n = 1;
  fake::PutDword(HKLM, u"Software\\Microsoft\\Clock\\2", u"AlarmFlags", 3);
  fake::PutQword(HKCU, u"System\\State\\Shell\\Alarms", u"Next", 0);
  fake::PutString(HKLM, kPhone, u"Current Operator Name", u"Telia");
  fake::PutDword(HKLM, kHardware, u"Wifi", 0);
  SampleSystemState();
  SampleDeviceFigures();
  // Without this check the count of open keys would also be 0 if nothing had been opened.
  EXPECT_GT(fake::RegistryReads(), 0);
  EXPECT_EQ(fake::OpenRegistryKeys(), 0);
}

}  // namespace
