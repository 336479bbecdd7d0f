// Files and folders by device path, mapped onto the host's file system.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/code_pages.h"
#include "base/text.h"
#include "platform/linux/linux.h"

namespace {

std::string g_item_folder;         // set by the program; empty: search
unsigned g_code_page = kDefaultCodePage;
std::string g_device_root;         // host folder of the device's "\"; empty: the default

std::string Absolute(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  if (ec) p = folder;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return false;
  const std::u16string wanted = Utf8ToUtf16(name);
  bool ok = false;
  while (dirent* e = readdir(dir)) {
    if (EqualsNoCase(Utf8ToUtf16(e->d_name), wanted)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

// Skins written on the device name their files with any letter case; the
// device's file system ignores it, so the host lookup does too, one
// component at a time, and only where the exact name is missing.
std::string ResolveCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string done;  // resolved prefix, no trailing '/'
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t slash = path.find('/', pos);
    std::size_t end = slash == std::string::npos ? path.size() : slash;
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    std::string next = done + "/" + part;
    std::string found;
    if (!Exists(next) && part != "." && part != ".." && FindNoCase(done, part, found))
      next = done + "/" + found;
    else if (!Exists(next))
      return next + (end < path.size() ? path.substr(end) : std::string());
    done = std::move(next);
  }
  return done.empty() ? "/" : done;
}

// Opens a regular file for reading; -1 for folders, pipes and devices,
// which must neither pass as files nor block the caller.
int OpenRegular(const std::string& path, struct stat& st) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

namespace linux_backend {

bool SetCodePage(unsigned number) {
  if (!KnownCodePage(number)) return false;
  g_code_page = number;
  return true;
}

void SetItemFolder(const std::string& folder) {
  g_item_folder = folder.empty() ? std::string() : Absolute(folder);
}

std::string ItemFolder() {
  if (!g_item_folder.empty()) return g_item_folder;
  if (const char* home = std::getenv("TESSEL2_HOME"); home && *home) return Absolute(home);
  if (IsFolder(std::string(TESSEL_DATA_DIR) + "/skins")) return Absolute(TESSEL_DATA_DIR);
  return Absolute(TESSEL_SOURCE_ROOT);
}

void SetDeviceRoot(const std::string& folder) {
  g_device_root = folder.empty() ? std::string() : Absolute(folder);
}

// Absolute(path), kept for the last absolute path asked for: the storage
// figure asks for the device root every second. A relative path depends on
// the working folder and is worked out each time.
const std::string& KeptAbsolute(const std::string& path) {
  static std::string asked, answer;
  if (path.empty() || path.front() != '/' || path != asked) {
    answer = Absolute(path);
    asked = path;
  }
  return answer;
}

std::string DeviceRoot() {
  if (!g_device_root.empty()) return g_device_root;
  if (const char* given = std::getenv("TESSEL2_DEVICE_ROOT"); given && *given) return KeptAbsolute(given);
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) base = data;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
  else base = "/tmp";
  const std::string& root = KeptAbsolute(base + "/tessel2/device");
  // Made at the first use, so that a skin's "\My Documents\x" has a place.
  static std::string made;
  if (made != root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    made = root;
  }
  return root;
}


std::string HostPath(std::u16string_view device_path) {
  std::string p = Utf16ToUtf8(device_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (device_path.empty() || device_path.front() != u'/') {
    std::size_t lead = p.find_first_not_of('/');
    std::string rest = lead == std::string::npos ? std::string() : p.substr(lead);
    std::string root = DeviceRoot();
    while (!root.empty() && root.back() == '/') root.pop_back();
    // The root itself is a host folder as given, not a device path to match
    // without regard to case; the storage figure asks for it every second.
    if (rest.empty()) return root.empty() ? "/" : root;
    p = root + "/" + rest;
  }
  return ResolveCase(p);
}

}  // namespace linux_backend

namespace platform {

bool FileOpensForReading(std::u16string_view path) {
  struct stat st {};
  int fd = OpenRegular(linux_backend::HostPath(path), st);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::u16string ModuleFileName() {
  return Utf8ToUtf16(linux_backend::ItemFolder() + "/tessel2");
}

std::vector<FolderEntry> ListFolder(std::u16string_view folder) {
  std::vector<FolderEntry> out;
  const std::string host = linux_backend::HostPath(folder);
  DIR* dir = opendir(host.c_str());
  if (!dir) return out;
  std::vector<std::pair<std::string, bool>> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // stat follows links; a dangling link or a link loop fails and counts
    // as a plain entry, so nothing here can recurse.
    struct stat st {};
    bool directory = stat((host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    names.emplace_back(std::move(name), directory);
  }
  closedir(dir);
  // The host's enumeration order is arbitrary; sort for the same menu on
  // every run.
  std::sort(names.begin(), names.end());
  out.reserve(names.size());
  for (auto& [name, directory] : names) {
    FolderEntry e;
    e.hidden = name[0] == '.';
    e.directory = directory;
    e.name = Utf8ToUtf16(name);
    out.push_back(std::move(e));
  }
  return out;
}

bool ReadFileBytes(std::u16string_view path, std::string& out, std::size_t max_bytes) {
  struct stat st {};
  int fd = OpenRegular(linux_backend::HostPath(path), st);
  if (fd < 0) return false;
  std::string data;
  bool ok = static_cast<std::uint64_t>(st.st_size) <= max_bytes;
  if (ok) data.reserve(static_cast<std::size_t>(st.st_size));
  // Read to the end rather than trusting the size: a file that grows
  // meanwhile must still respect the limit.
  char chunk[65536];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) ok = false;
    else data.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!ok) return false;
  out = std::move(data);
  return true;
}

std::u16string AnsiText(std::string_view bytes) { return CodePageText(bytes, g_code_page); }

unsigned AnsiCodePage() { return g_code_page; }

}  // namespace platform
