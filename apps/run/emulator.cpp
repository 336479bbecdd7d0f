// tessel2 run: a GTK window with the emulated Today screen and the item on
// it, the device-state panel, and a watch on the current skin's folder.
#include "run/emulator.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/desktop/render_pipeline.h"
#include "base/text.h"
#include "item/host/globals.h"
#include "item/skin/helpers.h"
#include "item/host/menu.h"
#include "item/host/window_proc.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/linux/linux.h"
#include "platform/linux/today.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "run/panel.h"

namespace {

// Changes to a skin's files come in bursts; the reload waits for quiet.
constexpr guint kReloadQuietMilliseconds = 300;
constexpr guint kWatchMilliseconds = 500;
constexpr guint kPanelMilliseconds = 1000;

struct Emulator {
  WindowHandle screen = nullptr;
  WindowHandle item = nullptr;
  GFileMonitor* monitor = nullptr;
  std::u16string watched_skin;
  guint reload_source = 0;
};

Emulator g_emulator;

int Fail(const std::string& message) {
  std::fprintf(stderr, "tessel2 run: %s\n", message.c_str());
  return 1;
}

std::string SkinFolderOnHost(std::u16string_view name) {
  std::u16string folder = SkinFolder(name);
  folder.pop_back();  // the watch takes the folder without its separator
  return linux_backend::HostPath(folder);
}

// Why the skin's file cannot be read; empty when it can.
std::string SkinReadProblem(std::u16string_view name) {
  const std::string file = SkinFolderOnHost(name) + "/skin.xml";
  gchar* bytes = nullptr;
  GError* error = nullptr;
  if (g_file_get_contents(file.c_str(), &bytes, nullptr, &error)) {
    g_free(bytes);
    return {};
  }
  std::string why = error != nullptr ? error->message : "cannot be read";
  if (error != nullptr) g_error_free(error);
  return why;
}

void ReportUnreadableSkin(std::u16string_view name, const std::string& why) {
  ReportStatus("skin \"" + Utf16ToUtf8(name) + "\" cannot be read (" + why + "); the previous skin stays");
}

// The skin menu's command for a skin name; 0 when it has none.
unsigned SkinCommand(std::u16string_view name) {
  for (unsigned n = 0; n < kMaxSkinEntries; ++n) {
    std::u16string text;
    if (platform::MenuCommandText(g_host.skin_menu, kFirstSkinCommand + n, text) && EqualsNoCase(text, name))
      return kFirstSkinCommand + n;
  }
  return 0;
}

gboolean OnReload(gpointer) {
  g_emulator.reload_source = 0;
  if (g_emulator.item == nullptr) return G_SOURCE_REMOVE;
  // Not inside the item's own wait for a hold, a menu or a message box.
  if (linux_backend::ItemBusy()) {
    g_emulator.reload_source = g_timeout_add(kReloadQuietMilliseconds, OnReload, nullptr);
    return G_SOURCE_REMOVE;
  }
  const std::u16string name = g_host.skin_name;
  if (const std::string why = SkinReadProblem(name); !why.empty()) {
    ReportUnreadableSkin(name, why);
    return G_SOURCE_REMOVE;
  }
  unsigned command = SkinCommand(name);
  if (command == 0) {
    BuildSkinMenu();
    command = SkinCommand(name);
  }
  if (command == 0) {
    ReportStatus("skin \"" + Utf16ToUtf8(name) + "\" changed but is not in the skin menu");
    return G_SOURCE_REMOVE;
  }
  // As a choice from the menu: stored, loaded, sampled, repainted.
  ItemWindowProc(g_emulator.item, WM_COMMAND, command, 0);
  ReportStatus("reloaded skin \"" + Utf16ToUtf8(name) + "\"");
  return G_SOURCE_REMOVE;
}

void OnSkinFilesChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer) {
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT) return;
  if (g_emulator.reload_source != 0) g_source_remove(g_emulator.reload_source);
  g_emulator.reload_source = g_timeout_add(kReloadQuietMilliseconds, OnReload, nullptr);
}

void StopWatch() {
  if (g_emulator.monitor != nullptr) {
    g_file_monitor_cancel(g_emulator.monitor);
    g_object_unref(g_emulator.monitor);
    g_emulator.monitor = nullptr;
  }
}

// Watches the folder of the skin in use; a new choice moves the watch.
void WatchCurrentSkin() {
  StopWatch();
  g_emulator.watched_skin = g_host.skin_name;
  GFile* folder = g_file_new_for_path(SkinFolderOnHost(g_host.skin_name).c_str());
  GError* error = nullptr;
  g_emulator.monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
  g_object_unref(folder);
  if (g_emulator.monitor == nullptr) {
    ReportStatus(std::string("cannot watch the skin folder: ") + (error != nullptr ? error->message : "?"));
    if (error != nullptr) g_error_free(error);
    return;
  }
  g_signal_connect(g_emulator.monitor, "changed", G_CALLBACK(OnSkinFilesChanged), nullptr);
}

void ReportSkinInUse() {
  const std::u16string& name = g_host.skin_name;
  if (const std::string why = SkinReadProblem(name); !why.empty())
    ReportUnreadableSkin(name, why);
  else
    ReportStatus("skin \"" + Utf16ToUtf8(name) + "\"");
}

// A launch that could not start would otherwise go unnoticed.
void ReportLaunchProblem() {
  if (const std::string why = linux_backend::TakeLaunchProblem(); !why.empty()) ReportStatus(why);
}

// After the item handled a tap (a tap-and-hold delivers the release inside
// the press), and so after any launch the tap started.
void OnItemEventAfter(GtkWidget*, GdkEvent* e, gpointer) {
  if (e->type == GDK_BUTTON_PRESS || e->type == GDK_BUTTON_RELEASE) ReportLaunchProblem();
}

gboolean OnWatchTick(gpointer) {
  for (const std::string& note : linux_backend::TakeShellNotes()) ReportStatus(note);
  // Launches of state events happen in the item's own timer.
  ReportLaunchProblem();
  if (g_emulator.item != nullptr && g_host.skin_name != g_emulator.watched_skin) {
    WatchCurrentSkin();
    ReportSkinInUse();
  }
  return G_SOURCE_CONTINUE;
}

gboolean OnPanelTick(gpointer) {
  RefreshPanel();
  return G_SOURCE_CONTINUE;
}

gboolean OnKey(GtkWidget* window, GdkEventKey* e, gpointer) {
  // Keys belong to the panel while one of its fields has the focus.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (focus != nullptr && focus != linux_backend::WindowWidget(g_emulator.screen)) return FALSE;
  const bool handled = linux_backend::TodayKey(g_emulator.screen, e->keyval);
  ReportLaunchProblem();  // the action key of a selected item launches
  return handled ? TRUE : FALSE;
}

gboolean OnQuitSignal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;  // removed with the others after the main loop
}

}  // namespace

int RunEmulator(const RunOptions& o) {
  ItemScreen screen;
  std::string error;
  if (!ApplyItemOptions(o.item, screen, error)) return Fail(error);
  const int width = screen.width, height = screen.height;

  if (!gtk_init_check(nullptr, nullptr)) return Fail("cannot open the display (is DISPLAY set?)");

  // The Today background is the one `tessel2 render` paints.
  TodayBackground background;
  background.screen_height = height;
  if (!o.watermark.empty()) {
    // A host path; the backend would take a relative one as a device path.
    std::error_code ec;
    const std::string host = std::filesystem::absolute(o.watermark, ec).string();
    background.watermark = platform::LoadImageFile(Utf8ToUtf16(host));
    if (background.watermark == nullptr) return Fail("--watermark: cannot read the picture " + o.watermark);
  }
  if (CanvasHandle canvas = platform::CreateCanvas(width, height)) {
    PaintTodayBackground(canvas, width, height, background);
    linux_backend::SetTodayBackground(canvas);
    platform::DestroyCanvas(canvas);
  }
  linux_backend::SetHighlightColor(background.highlight);
  if (background.watermark != nullptr) platform::ReleaseBitmap(background.watermark);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tessel2 Today screen");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_emulator.screen = linux_backend::CreateTodayScreen();
  gtk_box_pack_start(GTK_BOX(box), linux_backend::WindowWidget(g_emulator.screen), FALSE, FALSE, 0);
  if (!o.no_panel) {
    gtk_box_pack_start(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_VERTICAL), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), CreatePanel(), FALSE, FALSE, 0);
  }

  g_emulator.item = linux_backend::LoadTodayItem(g_emulator.screen, InitializeCustomItem);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(linux_backend::WindowWidget(g_emulator.screen));
  ReportStatus("registry " + linux_backend::RegistryFile() + ", items " + linux_backend::ItemFolder());
  if (g_emulator.item != nullptr) {
    if (GtkWidget* widget = linux_backend::WindowWidget(g_emulator.item))
      g_signal_connect(widget, "event-after", G_CALLBACK(OnItemEventAfter), nullptr);
    WatchCurrentSkin();
    ReportSkinInUse();
  }

  const guint watch = g_timeout_add(kWatchMilliseconds, OnWatchTick, nullptr);
  const guint panel = o.no_panel ? 0 : g_timeout_add(kPanelMilliseconds, OnPanelTick, nullptr);
  const guint term = g_unix_signal_add(SIGTERM, OnQuitSignal, nullptr);
  const guint interrupt = g_unix_signal_add(SIGINT, OnQuitSignal, nullptr);
  gtk_main();

  g_source_remove(watch);
  if (panel != 0) g_source_remove(panel);
  g_source_remove(term);
  g_source_remove(interrupt);
  if (g_emulator.reload_source != 0) g_source_remove(g_emulator.reload_source);
  StopWatch();
  linux_backend::UnloadTodayItem(g_emulator.screen);
  g_emulator.item = nullptr;
  return 0;
}
