// Opening a file with the application its type is associated with.
#include <gio/gio.h>
#include <sys/stat.h>

#include "platform/linux/linux.h"
#include "platform/shell.h"

namespace platform {

bool OpenWithDefaultApp(std::u16string_view path) {
  const std::string host = linux_backend::HostPath(path);
  struct stat st {};
  if (host.empty() || stat(host.c_str(), &st) != 0) return false;
  gchar* uri = g_filename_to_uri(host.c_str(), nullptr, nullptr);
  if (!uri) return false;
  // GIO starts the handler itself (no shell in between) and does not wait
  // for it.
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  if (error) g_error_free(error);
  g_free(uri);
  return ok;
}

}  // namespace platform
