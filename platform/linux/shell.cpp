// Opening a file with the application its type is associated with.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"
#include "platform/linux/linux.h"
#include "platform/shell.h"

namespace {

// Why the last launch did not start, until someone takes it: the item itself
// never learns why, only the desktop programs show it.
std::string g_launch_problem;

bool Failed(std::string why) {
  g_launch_problem = std::move(why);
  return false;
}

}  // namespace

namespace linux_backend {

std::string TakeLaunchProblem() { return std::exchange(g_launch_problem, {}); }

}  // namespace linux_backend

namespace platform {

bool OpenWithDefaultApp(std::u16string_view path) {
  const std::string host = linux_backend::HostPath(path);
  if (host.empty()) return Failed("cannot open \"" + Utf16ToUtf8(path) + "\": no such file name");
  struct stat st {};
  if (stat(host.c_str(), &st) != 0)
    return Failed("cannot open " + host + ": " + std::strerror(errno));
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(host.c_str(), nullptr, &error);
  if (!uri) {
    std::string why = "cannot open " + host + ": " + (error ? error->message : "no URI for it");
    if (error) g_error_free(error);
    return Failed(std::move(why));
  }
  // GIO starts the handler itself (no shell in between) and does not wait
  // for it.
  const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (ok) return true;
  std::string why;
  if (!error || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
    why = "no application opens " + host;
  else
    why = "cannot open " + host + ": " + error->message;
  if (error) g_error_free(error);
  return Failed(std::move(why));
}

}  // namespace platform
