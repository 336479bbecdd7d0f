// The two field passes over the loaded skin: what they need from the clock,
// the locale's pictures and the registry is fetched here and handed to the
// pure expansion.
#include "item/state/field_sources.h"

#include "base/text.h"
#include "item/skin/helpers.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "item/state/fields.h"
#include "item/state/state_keys.h"
#include "platform/clock.h"

namespace {

void DefaultCardPathInto(std::u16string& path) {
  path.clear();
  const state_keys::StateValue& card = state_keys::kStorageCardPath;
  if (!ReadRegistryString(path, card.root, card.key, card.name)) path.clear();
}

std::u16string DefaultCardPath() {
  std::u16string path;
  DefaultCardPathInto(path);
  return path;
}

}  // namespace

std::vector<ShownClock> g_shown_clocks;

namespace {

// The device values as the last expansion read them, so that the next one
// knows which sources read differently.
struct SeenValues {
  std::u16string operator_text;
  std::int32_t alarm_set = 0;
  std::int32_t alarm_time_read = 0;
  SystemTime alarm_time;
  std::u16string battery_text;
  std::uint64_t memory_total = 0, memory_free = 0;
  std::uint64_t main_storage_total = 0, main_storage_free = 0;
  std::vector<StorageCard> cards;
  std::int32_t calls = 0, sms = 0, mms = 0, emails = 0, bluetooth = 0, wifi = 0;
};

// What the expansion formats and reads for the loaded skin's templates, and
// which templates read each source, gathered by the scan; the texts and the
// values seen are each run's.
struct FieldPass {
  FieldSources sources;
  std::vector<int> templates;             // items that hold a field, in skin order
  std::vector<std::vector<int>> readers;  // by source id: the items whose fields read it
  bool all_pending = true;                // the next run rebuilds every template
  SeenValues seen;
  std::vector<unsigned> expanded_in;  // by item: the run that last expanded it
  unsigned run = 0;
};
FieldPass g_field_pass;

bool TemplateItem(const Item& item) { return item.type == kItemText || item.type == kItemMeter; }

void GatherFieldSources() {
  FieldPass& p = g_field_pass;
  p.sources = SkinFieldSources(g_skin, g_device);
  p.templates.clear();
  p.readers.assign(kSourceFormatted + p.sources.formatted.size(), {});
  std::vector<int> ids;
  for (int i = 0; i < static_cast<int>(g_skin.items.size()); ++i) {
    const Item& item = g_skin.items[i];
    if (!TemplateItem(item) || !HasFieldToken(item.text)) continue;
    p.templates.push_back(i);
    TemplateSources(item.text, g_skin.settings, p.sources, ids);
    for (int id : ids) p.readers[static_cast<std::size_t>(id)].push_back(i);
  }
  p.expanded_in.assign(g_skin.items.size(), 0);
  p.all_pending = true;
}

}  // namespace

void ScanFieldNeeds() {
  ScanSkinNeeds(g_skin, g_device);
  GatherFieldSources();
  g_shown_clocks = ShownClockPictures(g_field_pass.sources);
  if (g_device.storage_cards.empty()) g_device.storage_cards.push_back({DefaultCardPath(), 0, 0});
}

void ForgetFieldScan() {
  g_shown_clocks.clear();
  g_field_pass = FieldPass{};
}

namespace {

// An item that a paint without a drag draws: visible, on the current page of
// its row. One whose page or row the model does not hold counts as shown.
bool OnShownPage(const Item& item) {
  if (item.visible == 0) return false;
  if (item.page < 0 || item.page >= static_cast<int>(g_skin.pages.size())) return true;
  const int row = g_skin.pages[item.page].row;
  if (row < 0 || row >= static_cast<int>(g_skin.rows.size())) return true;
  return g_skin.rows[row].current_page == item.page;
}

// Stores `now` in `seen` and marks `source` when they differ.
template <typename T>
void Note(T& seen, const T& now, int source, std::vector<char>& changed) {
  if (seen == now) return;
  seen = now;
  changed[static_cast<std::size_t>(source)] = 1;
}

bool SameCards(const std::vector<StorageCard>& a, const std::vector<StorageCard>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].path != b[i].path || a[i].total != b[i].total || a[i].free != b[i].free) return false;
  return true;
}

// Marks the device sources whose values differ from those the last run read.
void NoteDeviceValues(SeenValues& s, const DeviceState& d, std::vector<char>& changed) {
  Note(s.operator_text, d.operator_text, kSourceOperator, changed);
  Note(s.alarm_set, d.alarm_set, kSourceAlarm, changed);
  Note(s.alarm_time_read, d.alarm_time_read, kSourceAlarm, changed);
  Note(s.alarm_time, d.alarm_time, kSourceAlarm, changed);
  Note(s.battery_text, d.battery_text, kSourceBattery, changed);
  Note(s.memory_total, d.memory_total, kSourceMemory, changed);
  Note(s.memory_free, d.memory_free, kSourceMemory, changed);
  Note(s.main_storage_total, d.main_storage_total, kSourceMainStorage, changed);
  Note(s.main_storage_free, d.main_storage_free, kSourceMainStorage, changed);
  if (!SameCards(s.cards, d.storage_cards)) {
    s.cards = d.storage_cards;
    changed[kSourceCards] = 1;
  }
  Note(s.calls, d.missed_calls, kSourceCalls, changed);
  Note(s.sms, d.unread_sms, kSourceSms, changed);
  Note(s.mms, d.unread_mms, kSourceMms, changed);
  Note(s.emails, d.unread_emails, kSourceEmails, changed);
  Note(s.bluetooth, d.bluetooth_on, kSourceBluetooth, changed);
  Note(s.wifi, d.wifi_on, kSourceWifi, changed);
}

}  // namespace

TextChanges ExpandTextFields(bool every) {
  return ExpandTextFields(every, g_field_pass.sources.formatted.empty() ? SystemTime{} : platform::LocalTime());
}

TextChanges ExpandTextFields(bool every, const SystemTime& now) {
  FieldPass& p = g_field_pass;
  FieldSources& sources = p.sources;
  // Buffers kept from run to run: most runs allocate nothing.
  static std::vector<char> changed;
  static std::u16string text;
  static std::vector<ChangedText> shown;
  changed.assign(p.readers.size(), 0);

  // Time and date come from one reading of the clock, so that every field of
  // one run shows the same moment. The alarm's pictures are formatted while
  // one is set and its time was read; else its fields read empty.
  for (std::size_t i = 0; i < sources.formatted.size(); ++i) {
    FormattedField& f = sources.formatted[i];
    switch (f.clock) {
      case FieldClock::time: platform::FormatTime(now, f.picture, text); break;
      case FieldClock::date: platform::FormatDate(now, f.picture, text); break;
      case FieldClock::alarm:
        if (AlarmTimeShown(g_device)) platform::FormatTime(g_device.alarm_time, f.picture, text);
        else text.clear();
        break;
    }
    CutText(text, kPathCapacity);
    if (text == f.text) continue;
    f.text.swap(text);
    if (kSourceFormatted + i < changed.size()) changed[kSourceFormatted + i] = 1;
  }
  if (sources.wants_card_path) {
    DefaultCardPathInto(text);
    if (text != sources.card_path) {
      sources.card_path.swap(text);
      if (kSourceCards < changed.size()) changed[kSourceCards] = 1;
    }
  }
  if (changed.size() >= kSourceFormatted) NoteDeviceValues(p.seen, g_device, changed);

  TextChanges changes;
  std::size_t shown_count = 0;
  ++p.run;
  const auto expand = [&](int index) {
    if (index < 0 || index >= static_cast<int>(g_skin.items.size())) return;
    if (static_cast<std::size_t>(index) < p.expanded_in.size()) {
      if (p.expanded_in[static_cast<std::size_t>(index)] == p.run) return;
      p.expanded_in[static_cast<std::size_t>(index)] = p.run;
    }
    Item& item = g_skin.items[static_cast<std::size_t>(index)];
    if (!TemplateItem(item) || !HasFieldToken(item.text)) return;
    ExpandTemplate(item.text, g_skin.settings, g_device, sources, text);
    if (text == item.display_text) return;
    changes.any = true;
    if (OnShownPage(item)) {
      if (shown_count == shown.size()) shown.emplace_back();
      shown[shown_count].item = index;
      shown[shown_count].before.swap(item.display_text);
      ++shown_count;
    }
    item.display_text = text;
  };
  if (p.all_pending || every) {
    p.all_pending = false;
    for (int index : p.templates) expand(index);
  } else {
    for (std::size_t id = 0; id < changed.size(); ++id)
      if (changed[id])
        for (int index : p.readers[id]) expand(index);
  }
  changes.shown = shown_count > 0;
  changes.shown_items = shown.data();
  changes.shown_count = shown_count;
  return changes;
}
