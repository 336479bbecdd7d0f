// One idle refresh's samples, and one expansion of a skin's text fields.
#include <benchmark/benchmark.h>

#include "item/host/globals.h"
#include "item/host/start.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "item/state/field_sources.h"
#include "item/state/fields.h"
#include "platform/fake/fake.h"

namespace {

using platform::RegRoot;

// A skin like the ones that ship: clock, date, the state counts, radios,
// battery, memory and storage meters, a calendar and some links.
constexpr char kSkin[] = R"(<main font="Tahoma" size="8" color="#FFFFFF" phone_off="No network">
<row height="40"><page>
  <item left="4" top="2" width="80" height="20" size="16" style="bold">[time]</item>
  <item left="90" top="2" width="140" height="12">[date|dddd, d MMMM]</item>
  <item left="90" top="16" width="140" height="12">[operator] &nbsp; [alarm]</item>
</page><page>
  <item left="4" top="2" width="230" height="12">[date] [time|HH:mm:ss]</item>
</page></row>
<row height="20"><page>
  <item type="link" left="4" width="16" height="16" icon="small">\Windows\tmail.exe</item>
  <item left="24" width="30">[sms]</item>
  <item left="60" width="30">[mms]</item>
  <item left="96" width="30">[emails]</item>
  <item left="132" width="30">[calls]</item>
  <item left="168" width="30">BT [bt]</item>
  <item left="204" width="30">WiFi [wifi]</item>
</page></row>
<row height="24"><page>
  <item left="4" width="60">Bat [battery]</item>
  <item type="meter" left="70" top="4" width="50" height="8">[ram]</item>
  <item left="70" top="12" width="50">[ram|free] / [ram|total]</item>
  <item type="meter" left="126" top="4" width="50" height="8">[rom]</item>
  <item left="126" top="12" width="50">[rom|%free] free</item>
  <item type="meter" left="182" top="4" width="50" height="8">[card]</item>
  <item left="182" top="12" width="50">[card|free] &#91;[card|name]&#93;</item>
</page><page>
  <item type="calendar" left="4" width="230" height="60"></item>
</page></row>
<event type="unread_sms"><item id="3">show</item></event>
<event type="no_sms"><item id="3">hide</item></event>
<event type="wifi_off"><item id="4">hide</item></event>
</main>)";

void SetUpDevice() {
  fake::Reset();
  fake::AddFile(u"\\Program Files\\Tessel2\\skins\\default\\skin.xml", kSkin);
  fake::AddFile(u"\\Windows\\tmail.exe", "x");
  fake::SetLocalTime(fake::MakeTime(2024, 3, 15, 21, 5, 30));
  fake::PutString(RegRoot::current_user, u"Software\\Microsoft\\File Explorer", u"StorageCardPath",
                  u"\\Storage Card");
  fake::PutString(RegRoot::local_machine, u"System\\State\\Phone", u"Current Operator Name", u"Telia");
  fake::PutDword(RegRoot::current_user, u"System\\State\\Messages\\sms\\Unread", u"Count", 2);
  fake::PutDword(RegRoot::local_machine, u"System\\State\\Hardware", u"Wifi", 2);
  fake::PutDword(RegRoot::local_machine, u"System\\State\\Hardware", u"Bluetooth", 0);
  fake::SetPowerStatus(platform::kBatteryHigh, 87);
  fake::SetMemoryStatus(64 << 20, 16 << 20);
  fake::SetDiskSpace(u"", 10 << 20, 32 << 20);
  fake::SetDiskSpace(u"\\Storage Card", 900 << 20, 1u << 30);
  g_host.skin_name = u"default";
  LoadItemSkin();
  SampleSystemState();
  SampleDeviceFigures();
  ExpandTextFields();
}

void BM_IdleRefreshSamples(benchmark::State& state) {
  SetUpDevice();
  for (auto _ : state) {
    bool changed = SampleSystemState();
    changed |= SampleDeviceFigures();
    benchmark::DoNotOptimize(changed);
  }
  if (SampleSystemState() || SampleDeviceFigures()) state.SkipWithError("the idle samples saw a change");
}
BENCHMARK(BM_IdleRefreshSamples);

void BM_ExpandTextFields(benchmark::State& state) {
  SetUpDevice();
  for (auto _ : state) {
    ExpandTextFields();
    benchmark::DoNotOptimize(g_skin.items.data());
  }
  state.counters["items"] = static_cast<double>(g_skin.items.size());
}
BENCHMARK(BM_ExpandTextFields);

}  // namespace
