// The registry, kept in one text file in the registry editor's format that
// both hives share. Other programs (an editor, a test, the emulator controls)
// may change the file at any time; every key opening notices that.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "platform/linux/linux.h"
#include "platform/linux/regfile.h"

namespace platform {

struct RegistryKey {
  RegRoot root;
  std::u16string path;
  // The key as last found, valid while the document is of that generation.
  const regfile::Key* found = nullptr;
  unsigned generation = 0;
};

}  // namespace platform

namespace {

// Larger than any registry file a person keeps; beyond this it is no such file.
constexpr std::size_t kMaxFileBytes = 16u << 20;

struct FileId {
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_sec = 0;
  long mtime_nsec = 0;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, static_cast<long long>(st.st_mtim.tv_sec),
          st.st_mtim.tv_nsec};
}

struct Loaded {
  std::string path;
  bool loaded = false;
  FileId id;
  bool readable = true;  // false: present, but could not be read whole
  regfile::Document doc;
  std::vector<linux_backend::RegistryProblem> problems;
};

Loaded g_file;
std::string g_set_path;
// Counts the documents g_file has held, so that what was found in one is
// never used with another.
unsigned g_generation = 1;

std::u16string_view RootName(platform::RegRoot root) {
  return root == platform::RegRoot::current_user ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE";
}

std::u16string_view Trimmed(std::u16string_view path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

void Report(const Loaded& f) {
  if (f.problems.empty()) return;
  const auto& p = f.problems.front();
  if (!f.readable) {
    std::fprintf(stderr, "tessel2: registry file %s %s; it is left as it is\n", f.path.c_str(),
                 p.message.c_str());
    return;
  }
  std::string more;
  if (f.problems.size() > 1)
    more = " (and " + std::to_string(f.problems.size() - 1) + " more)";
  std::fprintf(stderr,
               "tessel2: registry file %s, line %d: %s%s; the other lines are read, and no "
               "change is saved until the file is fixed\n",
               f.path.c_str(), p.line, p.message.c_str(), more.c_str());
}

// The registry file's path, built into one buffer that every look reuses:
// the samplers open keys every second and should not allocate for it.
const std::string& CurrentFile() {
  static std::string path;
  path.clear();
  if (!g_set_path.empty()) {
    path.append(g_set_path);
  } else if (const char* p = std::getenv("TESSEL2_REGISTRY"); p && *p) {
    path.append(p);
  } else {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
      path.append(x);
    } else {
      const char* home = std::getenv("HOME");
      if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/";
      }
      path.append(home).append("/.config");
    }
    path.append("/tessel2/registry.reg");
  }
  return path;
}

// Reads the file again when it is another file, or it changed since the
// last look.
void Refresh() {
  const std::string& path = CurrentFile();
  struct stat st {};
  FileId now;
  if (stat(path.c_str(), &st) == 0) now = IdOf(st);
  if (g_file.loaded && g_file.path == path && g_file.id == now) return;

  Loaded next;
  next.path = path;
  next.loaded = true;
  if (now.present) {
    std::string bytes;
    std::string why;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &st) != 0) why = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "is not a file";
    else if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) why = "is too large";
    if (why.empty()) {
      // The id of what is read, so that a rewrite during the read is noticed
      // at the next look.
      now = IdOf(st);
      char chunk[65536];
      for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::string("cannot be read: ") + std::strerror(errno);
        else if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) why = "is too large";
        if (n <= 0 || !why.empty()) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
      }
    }
    if (fd >= 0) close(fd);
    next.id = now;
    if (why.empty()) {
      next.doc = regfile::Parse(bytes);
      for (const auto& p : next.doc.problems) next.problems.push_back({p.line, p.message});
    } else {
      next.readable = false;
      next.problems.push_back({0, why});
    }
  }
  g_file = std::move(next);
  ++g_generation;
  Report(g_file);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Replaces the file with `doc` in one step: written beside it, then renamed
// over it, so a reader sees the old file or the new one, never a part.
bool Store(const regfile::Document& doc) {
  std::string target = g_file.path;
  if (char* real = realpath(target.c_str(), nullptr)) {  // keep a link pointing at its file
    target = real;
    std::free(real);
  }
  std::size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (!MakeFolders(folder)) return false;

  static unsigned counter = 0;
  std::string temp = folder + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
                     std::to_string(++counter);
  struct stat old {};
  bool had_file = stat(target.c_str(), &old) == 0;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, regfile::Serialize(doc));
  if (ok && had_file) ok = fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  struct stat st {};
  g_file.doc = doc;
  ++g_generation;
  g_file.id = stat(g_file.path.c_str(), &st) == 0 ? IdOf(st) : FileId{};
  return true;
}

// Applies an edit to the file as it is now; refused while the file holds
// lines that do not read, since rewriting it could lose what they meant.
template <typename Edit>
bool Change(Edit edit) {
  Refresh();
  if (!g_file.readable || !g_file.problems.empty()) return false;
  regfile::Document doc = g_file.doc;
  if (!edit(doc)) return false;
  if (regfile::Serialize(doc) == regfile::Serialize(g_file.doc)) return true;  // nothing to store
  return Store(doc);
}

// The keys that the samplers look up every second, each found once per
// document: a lookup by its folded name costs allocations and long string
// comparisons.
struct Lookup {
  platform::RegRoot root;
  std::u16string path;  // as asked for, trimmed
  const regfile::Key* key;
};
constexpr std::size_t kMaxLookups = 64;
std::vector<Lookup> g_lookups;
unsigned g_lookups_generation = 0;

const regfile::Key* LookUp(platform::RegRoot root, std::u16string_view path) {
  if (g_lookups_generation != g_generation) {
    g_lookups.clear();
    g_lookups_generation = g_generation;
  }
  for (const Lookup& l : g_lookups)
    if (l.root == root && l.path == path) return l.key;
  const regfile::Key* key = regfile::FindKey(g_file.doc, RootName(root), path);
  if (g_lookups.size() < kMaxLookups) g_lookups.push_back({root, std::u16string(path), key});
  return key;
}

const regfile::Value* Find(platform::RegistryKey* key, std::u16string_view name) {
  if (!key) return nullptr;
  if (key->generation != g_generation) {
    key->found = LookUp(key->root, key->path);
    key->generation = g_generation;
  }
  return key->found ? regfile::FindValue(*key->found, name) : nullptr;
}

// Closed keys are kept for the next opening, path buffer and all (in a
// plain array, which outlives every static destructor).
constexpr std::size_t kMaxSpareKeys = 16;
platform::RegistryKey* g_spare_keys[kMaxSpareKeys];
std::size_t g_spare_count = 0;

platform::RegistryKey* NewKey(platform::RegRoot root, std::u16string_view path,
                              const regfile::Key* found) {
  platform::RegistryKey* key;
  if (g_spare_count > 0) {
    key = g_spare_keys[--g_spare_count];
  } else {
    key = new platform::RegistryKey{};
  }
  key->root = root;
  key->path.assign(path);
  key->found = found;
  key->generation = found ? g_generation : 0;
  return key;
}

std::u16string FullPath(const platform::RegistryKey* key, std::u16string_view subkey) {
  std::u16string path = key->path;
  subkey = Trimmed(subkey);
  if (!path.empty() && !subkey.empty()) path += u'\\';
  path += subkey;
  return path;
}

}  // namespace

namespace linux_backend {

void SetRegistryFile(const std::string& path) { g_set_path = path; }

std::string RegistryFile() { return CurrentFile(); }

std::vector<RegistryProblem> RegistryProblems() {
  Refresh();
  return g_file.problems;
}

}  // namespace linux_backend

namespace platform {

RegistryKey* RegOpenKey(RegRoot root, std::u16string_view subkey) {
  Refresh();
  subkey = Trimmed(subkey);
  const regfile::Key* found = LookUp(root, subkey);
  if (!found) return nullptr;
  return NewKey(root, subkey, found);
}

RegistryKey* RegCreateKey(RegRoot root, std::u16string_view subkey) {
  subkey = Trimmed(subkey);
  bool ok = Change([&](regfile::Document& doc) {
    regfile::CreateKey(doc, RootName(root), subkey);
    return true;
  });
  if (!ok) return nullptr;
  return NewKey(root, subkey, nullptr);
}

void RegCloseKey(RegistryKey* key) {
  if (!key) return;
  if (g_spare_count < kMaxSpareKeys) g_spare_keys[g_spare_count++] = key;
  else delete key;
}

bool RegGetString(RegistryKey* key, std::u16string_view name, std::u16string& out,
                  std::size_t max_chars) {
  const regfile::Value* v = Find(key, name);
  if (!v || (v->type != regfile::kString && v->type != regfile::kExpandString)) return false;
  auto at = [&](std::size_t i) {
    return static_cast<char16_t>(v->data[2 * i] | (v->data[2 * i + 1] << 8));
  };
  std::size_t length = 0;
  while (2 * length + 1 < v->data.size() && at(length) != 0) ++length;
  if (length > max_chars) return false;
  // Written into the caller's buffer, which a steady reader reuses.
  out.resize(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = at(i);
  return true;
}

bool RegGetDword(RegistryKey* key, std::u16string_view name, std::uint32_t& out) {
  const regfile::Value* v = Find(key, name);
  if (!v || v->data.size() != 4 || (v->type != regfile::kDword && v->type != regfile::kBinary))
    return false;
  out = 0;
  for (int b = 3; b >= 0; --b) out = (out << 8) | v->data[static_cast<std::size_t>(b)];
  return true;
}

bool RegGetQword(RegistryKey* key, std::u16string_view name, std::uint64_t& out) {
  const regfile::Value* v = Find(key, name);
  if (!v || v->data.size() != 8 || (v->type != regfile::kQword && v->type != regfile::kBinary))
    return false;
  out = 0;
  for (int b = 7; b >= 0; --b) out = (out << 8) | v->data[static_cast<std::size_t>(b)];
  return true;
}

bool RegSetString(RegistryKey* key, std::u16string_view name, std::u16string_view text) {
  if (!key) return false;
  std::vector<std::uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return Change([&](regfile::Document& doc) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kString, data);
    return true;
  });
}

bool RegSetDword(RegistryKey* key, std::u16string_view name, std::uint32_t value) {
  if (!key) return false;
  std::vector<std::uint8_t> data;
  for (int b = 0; b < 4; ++b) data.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  return Change([&](regfile::Document& doc) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kDword, data);
    return true;
  });
}

bool RegSetQword(RegistryKey* key, std::u16string_view name, std::uint64_t value) {
  if (!key) return false;
  std::vector<std::uint8_t> data;
  for (int b = 0; b < 8; ++b) data.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  return Change([&](regfile::Document& doc) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kQword, data);
    return true;
  });
}

bool RegDeleteSubkey(RegistryKey* key, std::u16string_view subkey) {
  if (!key || Trimmed(subkey).empty()) return false;
  const std::u16string path = FullPath(key, subkey);
  return Change([&](regfile::Document& doc) {
    return regfile::DeleteKey(doc, RootName(key->root), path);
  });
}

}  // namespace platform
