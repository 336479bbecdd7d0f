// The device-state panel: every change is written to the registry at once,
// and the item samples it at its next refresh.
#include "run/panel.h"

#include <sys/stat.h>

#include <cstdio>
#include <deque>

#include "platform/clock.h"
#include "platform/linux/linux.h"
#include "run/device_values.h"
#include "run/findings.h"

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

struct Panel {
  GtkWidget* sms = nullptr;
  GtkWidget* mms = nullptr;
  GtkWidget* emails = nullptr;
  GtkWidget* missed = nullptr;
  GtkWidget* operator_name = nullptr;
  GtkWidget* bluetooth = nullptr;
  GtkWidget* wifi = nullptr;
  GtkWidget* alarm_set = nullptr;
  GtkWidget* next_alarm = nullptr;
  GtkWidget* battery = nullptr;
  GtkWidget* charging = nullptr;
  GtkWidget* no_battery = nullptr;
  GtkWidget* memory_total = nullptr;
  GtkWidget* memory_free = nullptr;
  GtkWidget* storage_total = nullptr;
  GtkWidget* storage_free = nullptr;
  GtkWidget* status = nullptr;
  bool showing = false;  // widgets are being filled, not edited
  struct stat seen {};
  bool seen_valid = false;
};

Panel g_panel;

// The registry file as last seen, to notice edits made by others.
bool RegistryFileChanged() {
  struct stat st {};
  const bool present = stat(linux_backend::RegistryFile().c_str(), &st) == 0;
  const bool changed = present != g_panel.seen_valid || st.st_ino != g_panel.seen.st_ino ||
                       st.st_size != g_panel.seen.st_size ||
                       st.st_mtim.tv_sec != g_panel.seen.st_mtim.tv_sec ||
                       st.st_mtim.tv_nsec != g_panel.seen.st_mtim.tv_nsec;
  g_panel.seen = st;
  g_panel.seen_valid = present;
  return changed;
}

int SpinInt(GtkWidget* w) { return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w)); }
bool Checked(GtkWidget* w) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)); }
std::uint64_t Megabytes(GtkWidget* w) {
  return static_cast<std::uint64_t>(gtk_spin_button_get_value(GTK_SPIN_BUTTON(w)) * kMegabyte);
}

DeviceValues FromWidgets() {
  DeviceValues v;
  v.unread_sms = static_cast<std::uint32_t>(SpinInt(g_panel.sms));
  v.unread_mms = static_cast<std::uint32_t>(SpinInt(g_panel.mms));
  v.unread_emails = static_cast<std::uint32_t>(SpinInt(g_panel.emails));
  v.missed_calls = static_cast<std::uint32_t>(SpinInt(g_panel.missed));
  v.operator_name = gtk_entry_get_text(GTK_ENTRY(g_panel.operator_name));
  v.bluetooth = Checked(g_panel.bluetooth);
  v.wifi = Checked(g_panel.wifi);
  v.alarm_set = Checked(g_panel.alarm_set);
  v.has_next_alarm = ParseAlarmTime(gtk_entry_get_text(GTK_ENTRY(g_panel.next_alarm)), v.next_alarm);
  v.battery_percent = SpinInt(g_panel.battery);
  v.charging = Checked(g_panel.charging);
  v.no_battery = Checked(g_panel.no_battery);
  v.memory_total = Megabytes(g_panel.memory_total);
  v.memory_free = Megabytes(g_panel.memory_free);
  v.storage_total = Megabytes(g_panel.storage_total);
  v.storage_free = Megabytes(g_panel.storage_free);
  return v;
}

void Show(const DeviceValues& v) {
  g_panel.showing = true;
  const auto spin = [](GtkWidget* w, double value) { gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), value); };
  const auto check = [](GtkWidget* w, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on); };
  spin(g_panel.sms, v.unread_sms);
  spin(g_panel.mms, v.unread_mms);
  spin(g_panel.emails, v.unread_emails);
  spin(g_panel.missed, v.missed_calls);
  gtk_entry_set_text(GTK_ENTRY(g_panel.operator_name), v.operator_name.c_str());
  check(g_panel.bluetooth, v.bluetooth);
  check(g_panel.wifi, v.wifi);
  check(g_panel.alarm_set, v.alarm_set);
  gtk_entry_set_text(GTK_ENTRY(g_panel.next_alarm), v.has_next_alarm ? AlarmTimeText(v.next_alarm).c_str() : "");
  spin(g_panel.battery, v.battery_percent);
  check(g_panel.charging, v.charging);
  check(g_panel.no_battery, v.no_battery);
  spin(g_panel.memory_total, static_cast<double>(v.memory_total) / kMegabyte);
  spin(g_panel.memory_free, static_cast<double>(v.memory_free) / kMegabyte);
  spin(g_panel.storage_total, static_cast<double>(v.storage_total) / kMegabyte);
  spin(g_panel.storage_free, static_cast<double>(v.storage_free) / kMegabyte);
  g_panel.showing = false;
}

// The groups of values that one widget's change writes.
enum Group { kCounts, kOperator, kRadios, kAlarm, kBattery, kMemory, kStorage };

bool WriteGroup(Group group, const DeviceValues& v, std::string& error) {
  switch (group) {
    case kCounts: return WriteCounts(v, error);
    case kOperator: return WriteOperator(v, error);
    case kRadios: return WriteRadios(v, error);
    case kAlarm: return WriteAlarm(v, error);
    case kBattery: return WriteBattery(v, error);
    case kMemory: return WriteMemory(v, error);
    case kStorage: return WriteStorage(v, error);
  }
  return false;
}

const char* GroupName(Group group) {
  switch (group) {
    case kCounts: return "the message and call counts";
    case kOperator: return "the operator name";
    case kRadios: return "the radios";
    case kAlarm: return "the alarm";
    case kBattery: return "the battery";
    case kMemory: return "the memory figures";
    case kStorage: return "the storage figures";
  }
  return "";
}

void Store(Group group) {
  if (g_panel.showing) return;
  std::string error;
  if (WriteGroup(group, FromWidgets(), error))
    ReportStatus(std::string("wrote ") + GroupName(group));
  else
    ReportStatus(error);
  RegistryFileChanged();  // our own write is not an outside edit
}

Group GroupOf(gpointer data) { return static_cast<Group>(GPOINTER_TO_INT(data)); }
gpointer GroupData(Group group) { return GINT_TO_POINTER(static_cast<int>(group)); }

void OnSpinChanged(GtkSpinButton*, gpointer group) { Store(GroupOf(group)); }
void OnToggled(GtkToggleButton*, gpointer group) { Store(GroupOf(group)); }
void OnEntryActivate(GtkEntry*, gpointer group) { Store(GroupOf(group)); }
gboolean OnEntryFocusOut(GtkWidget*, GdkEvent*, gpointer group) {
  Store(GroupOf(group));
  return FALSE;
}

void OnAlarmEntry(GtkEntry* entry, gpointer) {
  SystemTime t;
  const std::string text = gtk_entry_get_text(entry);
  if (!text.empty() && !ParseAlarmTime(text, t)) {
    ReportStatus("next alarm: \"" + text + "\" is not YYYY-MM-DD HH:MM");
    return;
  }
  Store(kAlarm);
}
gboolean OnAlarmFocusOut(GtkWidget* w, GdkEvent*, gpointer) {
  OnAlarmEntry(GTK_ENTRY(w), nullptr);
  return FALSE;
}

// A set alarm without a time rings in an hour.
void OnAlarmToggled(GtkToggleButton* button, gpointer) {
  if (!g_panel.showing && gtk_toggle_button_get_active(button) &&
      *gtk_entry_get_text(GTK_ENTRY(g_panel.next_alarm)) == '\0') {
    SystemTime t = platform::LocalTime();
    std::uint64_t ticks = 0;
    if (platform::SystemTimeToTicks(t, ticks) && platform::TicksToSystemTime(ticks + 36'000'000'000ull, t)) {
      g_panel.showing = true;
      gtk_entry_set_text(GTK_ENTRY(g_panel.next_alarm), AlarmTimeText(t).c_str());
      g_panel.showing = false;
    }
  }
  Store(kAlarm);
}

GtkWidget* Spin(double max, double step, Group group) {
  GtkWidget* w = gtk_spin_button_new_with_range(0, max, step);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w), 0);
  g_signal_connect(w, "value-changed", G_CALLBACK(OnSpinChanged), GroupData(group));
  return w;
}

GtkWidget* Check(const char* label, Group group) {
  GtkWidget* w = gtk_check_button_new_with_label(label);
  g_signal_connect(w, "toggled", G_CALLBACK(OnToggled), GroupData(group));
  return w;
}

void Heading(GtkGrid* grid, int& row, const char* text) {
  GtkWidget* label = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<b>%s</b>", text);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  g_free(markup);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_set_margin_top(label, row == 0 ? 0 : 6);
  gtk_grid_attach(grid, label, 0, row++, 2, 1);
}

void Line(GtkGrid* grid, int& row, const char* text, GtkWidget* widget) {
  if (text != nullptr) {
    GtkWidget* label = gtk_label_new(text);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_grid_attach(grid, label, 0, row, 1, 1);
    gtk_grid_attach(grid, widget, 1, row++, 1, 1);
  } else {
    gtk_grid_attach(grid, widget, 0, row++, 2, 1);
  }
}

GtkGrid* Column() {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 2);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  gtk_widget_set_valign(grid, GTK_ALIGN_START);
  return GTK_GRID(grid);
}

}  // namespace

GtkWidget* CreatePanel() {
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  g_object_set(panel, "margin", 8, nullptr);
  GtkWidget* columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_box_pack_start(GTK_BOX(panel), columns, FALSE, FALSE, 0);

  GtkGrid* grid = Column();
  gtk_box_pack_start(GTK_BOX(columns), GTK_WIDGET(grid), FALSE, FALSE, 0);
  int row = 0;
  Heading(grid, row, "Messages and calls");
  Line(grid, row, "Unread SMS", g_panel.sms = Spin(9999, 1, kCounts));
  Line(grid, row, "Unread MMS", g_panel.mms = Spin(9999, 1, kCounts));
  Line(grid, row, "Unread e-mail", g_panel.emails = Spin(9999, 1, kCounts));
  Line(grid, row, "Missed calls", g_panel.missed = Spin(9999, 1, kCounts));

  Heading(grid, row, "Phone and radios");
  g_panel.operator_name = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(g_panel.operator_name), 12);
  g_signal_connect(g_panel.operator_name, "activate", G_CALLBACK(OnEntryActivate), GroupData(kOperator));
  g_signal_connect(g_panel.operator_name, "focus-out-event", G_CALLBACK(OnEntryFocusOut), GroupData(kOperator));
  Line(grid, row, "Operator", g_panel.operator_name);
  Line(grid, row, nullptr, g_panel.bluetooth = Check("Bluetooth on", kRadios));
  Line(grid, row, nullptr, g_panel.wifi = Check("Wi-Fi on", kRadios));

  Heading(grid, row, "Alarm");
  g_panel.alarm_set = gtk_check_button_new_with_label("Alarm set");
  g_signal_connect(g_panel.alarm_set, "toggled", G_CALLBACK(OnAlarmToggled), nullptr);
  Line(grid, row, nullptr, g_panel.alarm_set);
  g_panel.next_alarm = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(g_panel.next_alarm), 16);
  gtk_entry_set_placeholder_text(GTK_ENTRY(g_panel.next_alarm), "YYYY-MM-DD HH:MM");
  g_signal_connect(g_panel.next_alarm, "activate", G_CALLBACK(OnAlarmEntry), nullptr);
  g_signal_connect(g_panel.next_alarm, "focus-out-event", G_CALLBACK(OnAlarmFocusOut), nullptr);
  Line(grid, row, "Next alarm", g_panel.next_alarm);

  grid = Column();
  gtk_box_pack_start(GTK_BOX(columns), GTK_WIDGET(grid), FALSE, FALSE, 0);
  row = 0;
  Heading(grid, row, "Battery");
  Line(grid, row, "Level %", g_panel.battery = Spin(100, 1, kBattery));
  Line(grid, row, nullptr, g_panel.charging = Check("Charging", kBattery));
  Line(grid, row, nullptr, g_panel.no_battery = Check("No battery", kBattery));

  Heading(grid, row, "Memory (MB)");
  Line(grid, row, "Total", g_panel.memory_total = Spin(1 << 20, 1, kMemory));
  Line(grid, row, "Free", g_panel.memory_free = Spin(1 << 20, 1, kMemory));
  Heading(grid, row, "Main storage (MB)");
  Line(grid, row, "Total", g_panel.storage_total = Spin(1 << 24, 1, kStorage));
  Line(grid, row, "Free", g_panel.storage_free = Spin(1 << 24, 1, kStorage));

  g_panel.status = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(g_panel.status), TRUE);
  // Paths have no blanks to break at.
  gtk_label_set_line_wrap_mode(GTK_LABEL(g_panel.status), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(g_panel.status), 60);
  gtk_label_set_selectable(GTK_LABEL(g_panel.status), TRUE);
  gtk_label_set_xalign(GTK_LABEL(g_panel.status), 0);
  gtk_box_pack_start(GTK_BOX(panel), g_panel.status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panel), CreateFindingsView(), FALSE, FALSE, 0);

  Show(ReadDeviceValues());
  RegistryFileChanged();
  return panel;
}

void RefreshPanel() {
  if (g_panel.sms == nullptr || !RegistryFileChanged()) return;
  Show(ReadDeviceValues());
  const auto problems = linux_backend::RegistryProblems();
  if (!problems.empty())
    ReportStatus("registry file line " + std::to_string(problems.front().line) + ": " +
                 problems.front().message);
}

namespace {

// The last few reports, oldest first, so that a note that follows at once
// (a new height, a write) does not hide the one the user must read.
std::string RecentStatus(const std::string& text) {
  constexpr std::size_t kLines = 4;
  static std::deque<std::string> recent;
  recent.push_back(text);
  if (recent.size() > kLines) recent.pop_front();
  std::string shown;
  for (const std::string& line : recent) shown += (shown.empty() ? "" : "\n") + line;
  return shown;
}

}  // namespace

void ReportStatus(const std::string& text) {
  if (g_panel.status != nullptr) gtk_label_set_text(GTK_LABEL(g_panel.status), RecentStatus(text).c_str());
  std::printf("tessel2 run: %s\n", text.c_str());
  std::fflush(stdout);
}
