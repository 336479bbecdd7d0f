// The device-state panel: it shows the registry file as it is, and a change
// of one widget writes that one value, at once; the item samples it at its
// next refresh.
#include "run/panel.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "apps/desktop/device_values.h"
#include "item/state/device_state.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/linux/linux.h"
#include "run/findings.h"

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;
// Wide enough that a typed value out of a setting's range reaches the
// writer, which refuses it with a message, instead of being cut silently.
constexpr double kSpinLimit = 1e15;
// How often the host's own figures, which change without a change of the
// file, reach the panel's widgets: a spin button set to a new value and
// redrawn costs several times the item's whole repaint, and a busy host's
// free memory moves every second. The item itself follows them every five
// seconds.
constexpr gint64 kHostFigureSeconds = 60;

// The battery as a device reports it, and the host's own.
struct BatteryChoice {
  const char* label;
  int flag;  // -1: the host's own battery
};
constexpr BatteryChoice kBatteryChoices[] = {
    {"Host's own battery", -1},
    {"High", 1},
    {"Low", 2},
    {"Critical", 4},
    {"High, charging", 9},
    {"Low, charging", 10},
    {"Critical, charging", 12},
    {"Charging, level unknown", 8},
    {"No battery", 128},
};
constexpr int kBatteryChoiceCount = static_cast<int>(sizeof kBatteryChoices / sizeof kBatteryChoices[0]);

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
  GtkWidget* battery_state = nullptr;  // combo of kBatteryChoices, then "as in the file"
  GtkWidget* battery_note = nullptr;
  GtkWidget* memory_total = nullptr;
  GtkWidget* memory_free = nullptr;
  GtkWidget* storage_total = nullptr;
  GtkWidget* storage_free = nullptr;
  GtkWidget* status = nullptr;
  bool showing = false;  // widgets are being filled, not edited
  guint show_source = 0;
  // Text entries edited by the user since they were last shown or written.
  bool operator_edited = false;
  bool alarm_edited = false;
  // What the widgets show, with the item's own samples they take, when no
  // field held the focus; the once-a-second refresh leaves them alone while
  // this holds, for setting a widget anew redraws it (the battery choices
  // are rebuilt) and costs wakeups every second.
  struct Shown {
    DeviceValues values;
    std::uint64_t figures[4] = {};
    bool operator==(const Shown&) const = default;
  } shown;
  bool shown_valid = false;
  // The registry's values as last read, at that registry version: while the
  // file stays as it is, only the host's own figures are read again.
  DeviceValues read;
  unsigned read_version = 0;  // 0: none read yet
  gint64 shown_at = 0;  // monotonic microseconds of the last Show
  int other_flag = -1;  // the flag of the combo's last entry; -1: none
};

Panel g_panel;

// The setting a widget writes ("sms", "memory_free" ...).
const char* SettingOf(GtkWidget* w) { return static_cast<const char*>(g_object_get_data(G_OBJECT(w), "setting")); }

// The one way the panel changes the file: the named values only.
bool Write(std::vector<DeviceSetting> settings) {
  std::string error;
  const SettingsOutcome outcome = WriteDeviceSettings(settings, error);
  std::string what;
  for (const DeviceSetting& s : settings) what += (what.empty() ? "" : " ") + s.name + "=" + s.value;
  if (outcome == SettingsOutcome::written) {
    ReportStatus("wrote " + what);
    return true;
  }
  ReportStatus(outcome == SettingsOutcome::bad_input ? "not written: " + error : error);
  // The widget goes back to what the file holds.
  ShowRegistryValues();
  return false;
}

std::string Whole(double v) { return std::to_string(static_cast<long long>(v)); }

// A spin button or entry with the focus is the user's: a refresh leaves it.
bool Busy(GtkWidget* w) { return gtk_widget_has_focus(w); }

// Bytes as a megabyte spin button shows them.
std::uint64_t ShownMegabytes(std::uint64_t bytes) {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(bytes) / kMegabyte));
}

// Compared in whole megabytes, as the spin buttons show them: a host's free
// memory moves by some bytes every second and must not redraw the panel.
Panel::Shown WhatShows(const DeviceValues& v) {
  Panel::Shown shown;
  shown.values = v;
  for (std::uint64_t* bytes : {&shown.values.memory_total, &shown.values.memory_free,
                               &shown.values.storage_total, &shown.values.storage_free})
    *bytes = ShownMegabytes(*bytes);
  shown.figures[0] = g_device.need[kNeedMemory] ? ShownMegabytes(g_device.memory_total) : 0;
  shown.figures[1] = g_device.need[kNeedMemory] ? ShownMegabytes(g_device.memory_free) : 0;
  shown.figures[2] = g_device.need[kNeedMainStorage] ? ShownMegabytes(g_device.main_storage_total) : 0;
  shown.figures[3] = g_device.need[kNeedMainStorage] ? ShownMegabytes(g_device.main_storage_free) : 0;
  return shown;
}

// The file's values and the host's figures that the item does not sample
// itself: those it samples, the panel shows from its samples.
DeviceValues PanelValues() {
  const HostFigureReads reads{.memory = g_device.need[kNeedMemory] == 0,
                              .storage = g_device.need[kNeedMainStorage] == 0};
  const unsigned version = platform::RegistryVersion();
  if (g_panel.read_version != 0 && g_panel.read_version == version) {
    ReadHostFigures(g_panel.read, reads);
  } else {
    g_panel.read = ReadDeviceValues(reads);
    g_panel.read_version = version;
  }
  return g_panel.read;
}

// Equal but for the host's own memory and storage figures.
bool SameBesidesHostFigures(Panel::Shown a, Panel::Shown b) {
  for (Panel::Shown* s : {&a, &b}) {
    DeviceValues& v = s->values;
    if (!v.memory_total_overridden) v.memory_total = 0;
    if (!v.memory_free_overridden) v.memory_free = 0;
    if (!v.storage_overridden) v.storage_total = v.storage_free = 0;
    for (std::uint64_t& f : s->figures) f = 0;
  }
  return a == b;
}

bool AnyFieldBusy() {
  for (GtkWidget* w : {g_panel.sms, g_panel.mms, g_panel.emails, g_panel.missed, g_panel.operator_name,
                       g_panel.next_alarm, g_panel.battery, g_panel.memory_total, g_panel.memory_free,
                       g_panel.storage_total, g_panel.storage_free})
    if (w != nullptr && Busy(w)) return true;
  return false;
}

void Show(const DeviceValues& v) {
  g_panel.shown = WhatShows(v);
  g_panel.shown_valid = !AnyFieldBusy();
  g_panel.shown_at = g_get_monotonic_time();
  g_panel.showing = true;
  const auto spin = [](GtkWidget* w, double value) {
    if (!Busy(w)) gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), value);
  };
  const auto check = [](GtkWidget* w, bool on) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on); };
  spin(g_panel.sms, v.unread_sms);
  spin(g_panel.mms, v.unread_mms);
  spin(g_panel.emails, v.unread_emails);
  spin(g_panel.missed, v.missed_calls);
  if (!Busy(g_panel.operator_name)) {
    gtk_entry_set_text(GTK_ENTRY(g_panel.operator_name), v.operator_name.c_str());
    g_panel.operator_edited = false;
  }
  check(g_panel.bluetooth, v.bluetooth);
  check(g_panel.wifi, v.wifi);
  check(g_panel.alarm_set, v.alarm_set);
  if (!Busy(g_panel.next_alarm)) {
    gtk_entry_set_text(GTK_ENTRY(g_panel.next_alarm), v.has_next_alarm ? AlarmTimeText(v.next_alarm).c_str() : "");
    g_panel.alarm_edited = false;
  }

  // The level as reported; 255 and other values beyond 100 are shown as such.
  spin(g_panel.battery, v.battery_percent <= 100 ? v.battery_percent : 0);
  std::string note = v.has_battery_status ? "" : "host battery unreadable";
  if (v.has_battery_status && v.battery_percent > 100)
    note = v.battery_percent == 255 ? "level unknown (255)" : "level " + std::to_string(v.battery_percent);
  if (!v.battery_overridden) note += note.empty() ? "the host's" : ", the host's";
  // A label or a combo set anew resizes the whole window, which costs
  // round trips to the X server: only what reads differently is set.
  if (note != gtk_label_get_text(GTK_LABEL(g_panel.battery_note)))
    gtk_label_set_text(GTK_LABEL(g_panel.battery_note), note.c_str());
  int active = -1;
  if (!v.battery_overridden) active = 0;
  for (int i = 1; i < kBatteryChoiceCount && active < 0; ++i)
    if (kBatteryChoices[i].flag == v.battery_flag) active = i;
  // The last entry stands for a flag that no choice names.
  const int other_flag = active < 0 ? v.battery_flag : -1;
  if (other_flag != g_panel.other_flag) {
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(g_panel.battery_state);
    gtk_combo_box_text_remove(combo, kBatteryChoiceCount);
    if (other_flag >= 0)
      gtk_combo_box_text_append_text(combo, ("Flag " + std::to_string(other_flag) + " (from the file)").c_str());
    g_panel.other_flag = other_flag;
  }
  if (active < 0) active = kBatteryChoiceCount;
  if (gtk_combo_box_get_active(GTK_COMBO_BOX(g_panel.battery_state)) != active)
    gtk_combo_box_set_active(GTK_COMBO_BOX(g_panel.battery_state), active);

  // The memory and storage figures the item shows where it samples them.
  std::uint64_t memory_total = v.memory_total, memory_free = v.memory_free;
  if (g_device.need[kNeedMemory]) {
    memory_total = g_device.memory_total;
    memory_free = g_device.memory_free;
  }
  std::uint64_t storage_total = v.storage_total, storage_free = v.storage_free;
  if (g_device.need[kNeedMainStorage]) {
    storage_total = g_device.main_storage_total;
    storage_free = g_device.main_storage_free;
  }
  spin(g_panel.memory_total, static_cast<double>(memory_total) / kMegabyte);
  spin(g_panel.memory_free, static_cast<double>(memory_free) / kMegabyte);
  spin(g_panel.storage_total, static_cast<double>(storage_total) / kMegabyte);
  spin(g_panel.storage_free, static_cast<double>(storage_free) / kMegabyte);
  g_panel.showing = false;
}

gboolean OnShowLater(gpointer) {
  g_panel.show_source = 0;
  ShowRegistryValues();
  return G_SOURCE_REMOVE;
}

// The registry's change notification, which may come in the middle of a
// sample: the widgets follow at the next turn of the main loop.
void OnRegistryChanged() {
  if (g_panel.sms != nullptr && g_panel.show_source == 0) g_panel.show_source = g_idle_add(OnShowLater, nullptr);
}

void OnCountChanged(GtkSpinButton* spin, gpointer) {
  if (g_panel.showing) return;
  Write({{SettingOf(GTK_WIDGET(spin)), Whole(gtk_spin_button_get_value(spin))}});
}

void OnMegabytesChanged(GtkSpinButton* spin, gpointer) {
  if (g_panel.showing) return;
  const double mb = gtk_spin_button_get_value(spin);
  Write({{SettingOf(GTK_WIDGET(spin)), mb < 0 ? Whole(mb) : std::to_string(static_cast<std::uint64_t>(mb * kMegabyte))}});
}

void OnSwitchToggled(GtkToggleButton* button, gpointer) {
  if (g_panel.showing) return;
  Write({{SettingOf(GTK_WIDGET(button)), gtk_toggle_button_get_active(button) ? "1" : "0"}});
}

void OnBatteryChoice(GtkComboBox* combo, gpointer) {
  if (g_panel.showing) return;
  const int i = gtk_combo_box_get_active(combo);
  if (i < 0 || i >= kBatteryChoiceCount) return;
  if (kBatteryChoices[i].flag < 0) Write({{"battery", "host"}});
  else Write({{"battery_flag", std::to_string(kBatteryChoices[i].flag)}});
}

void OnHostFigures(GtkButton*, gpointer group) {
  if (GPOINTER_TO_INT(group) == 0) Write({{"memory_total", "host"}, {"memory_free", "host"}});
  else Write({{"storage_total", "host"}});
}

void OnEdited(GtkEditable*, gpointer flag) {
  if (!g_panel.showing) *static_cast<bool*>(flag) = true;
}

void StoreOperator() {
  if (!g_panel.operator_edited) return;
  g_panel.operator_edited = false;
  Write({{"operator", gtk_entry_get_text(GTK_ENTRY(g_panel.operator_name))}});
}
void OnOperatorActivate(GtkEntry*, gpointer) { StoreOperator(); }
gboolean OnOperatorFocusOut(GtkWidget*, GdkEvent*, gpointer) {
  StoreOperator();
  return FALSE;
}

void StoreAlarmTime() {
  if (!g_panel.alarm_edited) return;
  const std::string text = gtk_entry_get_text(GTK_ENTRY(g_panel.next_alarm));
  SystemTime t;
  if (!text.empty() && !ParseAlarmTime(text, t)) {
    ReportStatus("next alarm: \"" + text + "\" is not YYYY-MM-DD HH:MM");
    return;
  }
  g_panel.alarm_edited = false;
  Write({{"alarm_time", text}});
}
void OnAlarmActivate(GtkEntry*, gpointer) { StoreAlarmTime(); }
gboolean OnAlarmFocusOut(GtkWidget*, GdkEvent*, gpointer) {
  StoreAlarmTime();
  return FALSE;
}

// A set alarm without a time rings in an hour.
void OnAlarmToggled(GtkToggleButton* button, gpointer) {
  if (g_panel.showing) return;
  const bool on = gtk_toggle_button_get_active(button);
  std::vector<DeviceSetting> settings{{"alarm", on ? "1" : "0"}};
  if (on && *gtk_entry_get_text(GTK_ENTRY(g_panel.next_alarm)) == '\0') {
    SystemTime t = platform::LocalTime();
    std::uint64_t ticks = 0;
    if (platform::SystemTimeToTicks(t, ticks) && platform::TicksToSystemTime(ticks + 36'000'000'000ull, t))
      settings.push_back({"alarm_time", AlarmTimeText(t)});
  }
  Write(settings);
}

GtkWidget* Spin(const char* setting, GCallback changed) {
  GtkWidget* w = gtk_spin_button_new_with_range(-kSpinLimit, kSpinLimit, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(w), 0);
  gtk_entry_set_width_chars(GTK_ENTRY(w), 8);
  g_object_set_data(G_OBJECT(w), "setting", const_cast<char*>(setting));
  g_signal_connect(w, "value-changed", changed, nullptr);
  return w;
}
GtkWidget* Count(const char* setting) { return Spin(setting, G_CALLBACK(OnCountChanged)); }
GtkWidget* Megabytes(const char* setting) { return Spin(setting, G_CALLBACK(OnMegabytesChanged)); }

GtkWidget* Check(const char* label, const char* setting) {
  GtkWidget* w = gtk_check_button_new_with_label(label);
  g_object_set_data(G_OBJECT(w), "setting", const_cast<char*>(setting));
  g_signal_connect(w, "toggled", G_CALLBACK(OnSwitchToggled), nullptr);
  return w;
}

GtkWidget* HostButton(int group) {
  GtkWidget* w = gtk_button_new_with_label("Host's figures");
  g_signal_connect(w, "clicked", G_CALLBACK(OnHostFigures), GINT_TO_POINTER(group));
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
  Line(grid, row, "Unread SMS", g_panel.sms = Count("sms"));
  Line(grid, row, "Unread MMS", g_panel.mms = Count("mms"));
  Line(grid, row, "Unread e-mail", g_panel.emails = Count("email"));
  Line(grid, row, "Missed calls", g_panel.missed = Count("missed_calls"));

  Heading(grid, row, "Phone and radios");
  g_panel.operator_name = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(g_panel.operator_name), 12);
  g_signal_connect(g_panel.operator_name, "changed", G_CALLBACK(OnEdited), &g_panel.operator_edited);
  g_signal_connect(g_panel.operator_name, "activate", G_CALLBACK(OnOperatorActivate), nullptr);
  g_signal_connect(g_panel.operator_name, "focus-out-event", G_CALLBACK(OnOperatorFocusOut), nullptr);
  Line(grid, row, "Operator", g_panel.operator_name);
  Line(grid, row, nullptr, g_panel.bluetooth = Check("Bluetooth on", "bluetooth"));
  Line(grid, row, nullptr, g_panel.wifi = Check("Wi-Fi on", "wifi"));

  Heading(grid, row, "Alarm");
  g_panel.alarm_set = gtk_check_button_new_with_label("Alarm set");
  g_signal_connect(g_panel.alarm_set, "toggled", G_CALLBACK(OnAlarmToggled), nullptr);
  Line(grid, row, nullptr, g_panel.alarm_set);
  g_panel.next_alarm = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(g_panel.next_alarm), 16);
  gtk_entry_set_placeholder_text(GTK_ENTRY(g_panel.next_alarm), "YYYY-MM-DD HH:MM");
  g_signal_connect(g_panel.next_alarm, "changed", G_CALLBACK(OnEdited), &g_panel.alarm_edited);
  g_signal_connect(g_panel.next_alarm, "activate", G_CALLBACK(OnAlarmActivate), nullptr);
  g_signal_connect(g_panel.next_alarm, "focus-out-event", G_CALLBACK(OnAlarmFocusOut), nullptr);
  Line(grid, row, "Next alarm", g_panel.next_alarm);

  grid = Column();
  gtk_box_pack_start(GTK_BOX(columns), GTK_WIDGET(grid), FALSE, FALSE, 0);
  row = 0;
  Heading(grid, row, "Battery");
  g_panel.battery_state = gtk_combo_box_text_new();
  for (const BatteryChoice& c : kBatteryChoices)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(g_panel.battery_state), c.label);
  g_signal_connect(g_panel.battery_state, "changed", G_CALLBACK(OnBatteryChoice), nullptr);
  Line(grid, row, nullptr, g_panel.battery_state);
  Line(grid, row, "Level %", g_panel.battery = Count("battery"));
  g_panel.battery_note = gtk_label_new("");
  gtk_widget_set_halign(g_panel.battery_note, GTK_ALIGN_START);
  Line(grid, row, nullptr, g_panel.battery_note);

  Heading(grid, row, "Memory (MB)");
  Line(grid, row, "Total", g_panel.memory_total = Megabytes("memory_total"));
  Line(grid, row, "Free", g_panel.memory_free = Megabytes("memory_free"));
  Line(grid, row, nullptr, HostButton(0));
  Heading(grid, row, "Main storage (MB)");
  Line(grid, row, "Total", g_panel.storage_total = Megabytes("storage_total"));
  Line(grid, row, "Free", g_panel.storage_free = Megabytes("storage_free"));
  Line(grid, row, nullptr, HostButton(1));

  g_panel.status = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(g_panel.status), TRUE);
  // Paths have no blanks to break at.
  gtk_label_set_line_wrap_mode(GTK_LABEL(g_panel.status), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(g_panel.status), 60);
  gtk_label_set_selectable(GTK_LABEL(g_panel.status), TRUE);
  gtk_label_set_xalign(GTK_LABEL(g_panel.status), 0);
  gtk_box_pack_start(GTK_BOX(panel), g_panel.status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panel), CreateFindingsView(), FALSE, FALSE, 0);

  Show(PanelValues());
  linux_backend::SetRegistryWatch(OnRegistryChanged);
  return panel;
}

void ShowRegistryValues() {
  if (g_panel.sms == nullptr) return;
  Show(PanelValues());
  const auto problems = linux_backend::RegistryProblems();
  if (!problems.empty())
    ReportStatus("registry file line " + std::to_string(problems.front().line) + ": " +
                 problems.front().message);
}

void RefreshPanel() {
  if (g_panel.sms == nullptr) return;
  // A change of the file reaches the panel through the notification; the
  // host's own figures change without one. The item's tick has usually
  // just looked at the file.
  linux_backend::LookAtRegistryFile();
  if (g_panel.show_source != 0) return;
  const DeviceValues v = PanelValues();
  const Panel::Shown next = WhatShows(v);
  if (g_panel.shown_valid && next == g_panel.shown) return;
  // On a busy host the free memory and storage move every second, and a
  // spin button set anew redraws at a cost several times the item's whole
  // repaint: the host's own figures follow every few seconds, anything
  // else at once.
  if (g_panel.shown_valid && SameBesidesHostFigures(next, g_panel.shown) &&
      g_get_monotonic_time() - g_panel.shown_at < kHostFigureSeconds * G_USEC_PER_SEC)
    return;
  Show(v);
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
