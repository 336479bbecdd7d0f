// Text fields on arbitrary templates and device state: the pre-scan and the
// expansion over whatever the skin and the device hold, with the results
// within their fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/text.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "item/state/field_sources.h"
#include "item/state/fields.h"
#include "platform/fake/fake.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

std::u16string Text(FuzzedDataProvider& in, std::size_t max) {
  return Utf8ToUtf16(in.ConsumeRandomLengthString(max));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  fake::Reset();
  fake::SetLocalTime(fake::MakeTime(in.ConsumeIntegralInRange(1601, 9999), in.ConsumeIntegralInRange(1, 12),
                                    in.ConsumeIntegralInRange(1, 28), in.ConsumeIntegralInRange(0, 23),
                                    in.ConsumeIntegralInRange(0, 59), in.ConsumeIntegralInRange(0, 59)));
  if (in.ConsumeBool())
    fake::PutString(platform::RegRoot::current_user, u"Software\\Microsoft\\File Explorer", u"StorageCardPath",
                    Text(in, 40));

  g_skin = Skin{};
  g_skin.settings = DefaultSkinSettings();
  if (in.ConsumeBool()) g_skin.settings.format_time = CutCopy(Text(in, 120), kShortCapacity);
  if (in.ConsumeBool()) g_skin.settings.format_date = CutCopy(Text(in, 120), kShortCapacity);
  g_skin.settings.phone_off = CutCopy(Text(in, 40), kPathCapacity);
  const int items = in.ConsumeIntegralInRange(1, 6);
  for (int i = 0; i < items; ++i) {
    Item& item = g_skin.items.emplace_back();
    item.type = in.ConsumeIntegralInRange<std::int16_t>(0, 4);
    item.text = CutCopy(Text(in, 300), kPathCapacity);
  }
  const int events = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < events; ++i) {
    SkinEvent& e = g_skin.events.emplace_back();
    e.kind = in.ConsumeIntegralInRange<std::int16_t>(-1, kEventKindCount - 1);
  }

  g_device = DeviceState{};
  ScanFieldNeeds();
  Require(!g_device.storage_cards.empty());
  DeviceState& d = g_device;
  d.operator_text = CutCopy(Text(in, 80), kPathCapacity);
  d.alarm_set = in.ConsumeBool();
  d.missed_calls = in.ConsumeIntegral<std::int32_t>();
  d.unread_sms = in.ConsumeIntegral<std::int32_t>();
  d.unread_mms = in.ConsumeIntegral<std::int32_t>();
  d.unread_emails = in.ConsumeIntegral<std::int32_t>();
  d.bluetooth_on = in.ConsumeBool();
  d.wifi_on = in.ConsumeBool();
  d.battery_text = CutCopy(Text(in, 20), kPathCapacity);
  d.memory_total = in.ConsumeIntegral<std::uint64_t>();
  d.memory_free = in.ConsumeIntegral<std::uint64_t>();
  d.main_storage_total = in.ConsumeIntegral<std::uint64_t>();
  d.main_storage_free = in.ConsumeIntegral<std::uint64_t>();
  for (StorageCard& card : d.storage_cards) {
    card.total = in.ConsumeIntegral<std::uint64_t>();
    card.free = in.ConsumeIntegral<std::uint64_t>();
  }

  ExpandTextFields();
  for (const Item& item : g_skin.items) {
    Require(item.display_text.size() < kPathCapacity);
    if (item.type != kItemText && item.type != kItemMeter) Require(item.display_text.empty());
  }
  // A second expansion starts from the templates again.
  std::vector<std::u16string> first;
  for (const Item& item : g_skin.items) first.push_back(item.display_text);
  ExpandTextFields();
  for (std::size_t i = 0; i < g_skin.items.size(); ++i) Require(g_skin.items[i].display_text == first[i]);
  return 0;
}
