// The two system icon lists: every file type's icon from the icon theme, at
// the large and the small icon size, loaded once and shared by index.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/linux/linux.h"
#include "platform/linux/objects.h"
#include "platform/linux/pictures.h"
#include "platform/shell.h"

namespace {

struct IconEntry {
  GIcon* icon = nullptr;
  IconPicture large;
  IconPicture small;
  int large_px = 0;  // the sizes the surfaces were made at
  int small_px = 0;
};

// The lists live as long as the process, as the system's lists do; never
// destroyed, so no exit-time destructor drops the surfaces they hold.
std::vector<IconEntry>& g_icons = *new std::vector<IconEntry>;
std::map<std::string, int>& g_index = *new std::map<std::string, int>;  // icon's text form -> index
// What decides a file's icon -> its index (or -1), so that links to the same
// target, or to names alike that do not exist, ask the desktop once.
std::map<std::string, int>& g_decided = *new std::map<std::string, int>;

// A theme object of our own: the default one needs a screen, and a fixed
// theme gives the same icons on every machine (hicolor fills its gaps).
GtkIconTheme* Theme() {
  static GtkIconTheme* theme = [] {
    GtkIconTheme* t = gtk_icon_theme_new();
    gtk_icon_theme_set_custom_theme(t, "Adwaita");
    return t;
  }();
  return theme;
}

cairo_surface_t* Render(GIcon* icon, int px) {
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(Theme(), icon, px, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (!info) return nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (!pixbuf) return nullptr;
  cairo_surface_t* s = linux_backend::SurfaceFromPixbuf(pixbuf);
  g_object_unref(pixbuf);
  return s;
}

// Makes the entry's surfaces at the current icon sizes when it has none at
// those sizes yet; a file type the theme has no icon for gets the generic one.
bool Fill(IconEntry& e) {
  const int large_px = platform::IconWidth(platform::IconSize::large);
  const int small_px = platform::IconWidth(platform::IconSize::small);
  if (e.large.surface && e.small.surface && e.large_px == large_px && e.small_px == small_px) return true;
  cairo_surface_t* large = Render(e.icon, large_px);
  cairo_surface_t* small = Render(e.icon, small_px);
  if (!large || !small) {
    GIcon* generic = g_themed_icon_new("application-x-generic");
    if (!large) large = Render(generic, large_px);
    if (!small) small = Render(generic, small_px);
    g_object_unref(generic);
  }
  if (!large || !small) {
    if (large) cairo_surface_destroy(large);
    if (small) cairo_surface_destroy(small);
    return false;
  }
  // New surfaces, whose runs their first draw finds.
  if (e.large.surface) cairo_surface_destroy(e.large.surface);
  if (e.small.surface) cairo_surface_destroy(e.small.surface);
  e.large = IconPicture{large, {}, {}};
  e.small = IconPicture{small, {}, {}};
  e.large_px = large_px;
  e.small_px = small_px;
  return true;
}

GIcon* IconOfFile(const std::string& host) {
  GFile* file = g_file_new_for_path(host.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON,
                                      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  g_object_unref(file);
  GIcon* icon = nullptr;
  if (info) {
    if (GIcon* i = g_file_info_get_icon(info)) icon = G_ICON(g_object_ref(i));
    g_object_unref(info);
  }
  if (!icon) {
    // No such file: the icon of the type its name suggests.
    gchar* type = g_content_type_guess(host.c_str(), nullptr, 0, nullptr);
    if (type) icon = g_content_type_get_icon(type);
    g_free(type);
  }
  return icon;
}

void AppendIdentity(std::string& key, const struct stat& st) {
  for (const auto n : {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                       static_cast<unsigned long long>(st.st_mode), static_cast<unsigned long long>(st.st_size),
                       static_cast<unsigned long long>(st.st_mtim.tv_sec),
                       static_cast<unsigned long long>(st.st_mtim.tv_nsec)}) {
    key += ':';
    key += std::to_string(n);
  }
}

// What the desktop's answer depends on. An existing file's icon follows from
// its kind, name and contents (and, for folders, where they are): the path
// with the file's identity and change time stands for all of them. A name
// that names nothing gets the icon its last part suggests.
std::string DecidingKey(const std::string& host) {
  struct stat st {};
  std::string key;
  if (stat(host.c_str(), &st) == 0 || lstat(host.c_str(), &st) == 0) {
    key = "file:" + host;
    AppendIdentity(key, st);
  } else {
    const std::size_t slash = host.rfind('/');
    key = "name:" + (slash == std::string::npos ? host : host.substr(slash));
  }
  return key;
}

int LookUpIcon(const std::string& host) {
  GIcon* icon = IconOfFile(host);
  if (!icon) return -1;
  gchar* text = g_icon_to_string(icon);
  const std::string key = text ? text : "";
  g_free(text);
  if (auto it = g_index.find(key); it != g_index.end() && !key.empty()) {
    g_object_unref(icon);
    return it->second;
  }
  IconEntry e;
  e.icon = icon;
  if (!Fill(e)) {
    g_object_unref(icon);
    return -1;
  }
  const int index = static_cast<int>(g_icons.size());
  g_icons.push_back(e);
  if (!key.empty()) g_index[key] = index;
  return index;
}

}  // namespace

namespace linux_backend {

IconPicture* IconOf(platform::IconSize size, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_icons.size()) return nullptr;
  IconEntry& e = g_icons[static_cast<std::size_t>(index)];
  Fill(e);  // after a change of resolution, the icons at the new size
  return size == platform::IconSize::large ? &e.large : &e.small;
}

cairo_surface_t* IconSurface(platform::IconSize size, int index) {
  IconPicture* icon = IconOf(size, index);
  return icon ? icon->surface : nullptr;
}

}  // namespace linux_backend

namespace platform {

int FileIconIndex(std::u16string_view path) {
  const std::string host = linux_backend::HostPath(path);
  std::string key = DecidingKey(host);
  if (auto it = g_decided.find(key); it != g_decided.end()) return it->second;
  const int index = LookUpIcon(host);
  g_decided.emplace(std::move(key), index);
  return index;
}

// 32 and 16 pixels at 96 dpi, as the device scales them with its screen.
int IconWidth(IconSize size) {
  const int base = size == IconSize::large ? 32 : 16;
  return (base * ScreenDpiY() + 48) / 96;
}

int IconHeight(IconSize size) { return IconWidth(size); }

}  // namespace platform
