// The registry, kept in one text file in the registry editor's format that
// both hives share. Other programs (an editor, a test, the emulator controls)
// may change the file at any time; every key opening notices that.
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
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
  // Its entry in the lookups, valid while the document is of that
  // generation.
  int lookup = -1;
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

// Seconds since the file was last written, by the wall clock.
double AgeOf(const FileId& id) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec - id.mtime_sec) + (now.tv_nsec - id.mtime_nsec) / 1e9;
}

// A file written this recently may still be in the middle of being
// rewritten in place (truncated, then written in parts).
constexpr double kQuietSeconds = 0.02;
// A file that reads empty must stay so this long before it counts as empty:
// an in-place rewrite starts by emptying it.
constexpr double kEmptyQuietSeconds = 0.25;

struct Loaded {
  std::string path;
  bool loaded = false;
  FileId id;
  // False: read while another program was writing it, or so soon after
  // that it may have been; read again at the next look.
  bool settled = true;
  bool readable = true;  // false: present, but could not be read whole
  regfile::Document doc;
  std::vector<linux_backend::RegistryProblem> problems;
};

Loaded g_file;
std::string g_set_path;
// Counts the documents g_file has held, so that what was found in one is
// never used with another.
unsigned g_generation = 1;
// The clock reading at the last look, when it was (monotonic seconds), and
// whether there was one.
unsigned g_look_clock = 0;
double g_look_at = 0;
bool g_looked = false;
// While a change is planned, the registry reads the file as the change read
// it, under the lock, and looks at nothing else.
bool g_editing = false;
void (*g_watch)() = nullptr;

std::u16string_view RootName(platform::RegRoot root) {
  return root == platform::RegRoot::current_user ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE";
}

std::u16string_view Trimmed(std::u16string_view path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

// strerror's text as part of a sentence.
std::string Reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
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

// One read of the whole file.
struct Snapshot {
  bool present = false;
  std::string why;  // set: present but unreadable
  std::string bytes;
  FileId id;
  bool stable = true;  // nothing changed the file while it was read
};

Snapshot ReadOnce(const std::string& path) {
  Snapshot s;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) {
      s.present = true;
      s.why = "cannot be read: " + Reason(errno);
    }
    return s;
  }
  s.present = true;
  struct stat before {}, after {};
  if (fstat(fd, &before) != 0) s.why = "cannot be read: " + Reason(errno);
  else if (!S_ISREG(before.st_mode)) s.why = "is not a file";
  else if (static_cast<std::size_t>(before.st_size) > kMaxFileBytes) s.why = "is too large";
  if (s.why.empty()) {
    s.bytes.reserve(static_cast<std::size_t>(before.st_size));
    char chunk[65536];
    for (;;) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) s.why = "cannot be read: " + Reason(errno);
      else if (s.bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) s.why = "is too large";
      if (n <= 0 || !s.why.empty()) break;
      s.bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }
  if (s.why.empty() && fstat(fd, &after) == 0) {
    s.id = IdOf(after);
    s.stable = IdOf(before) == s.id && s.bytes.size() == static_cast<std::size_t>(after.st_size);
  } else {
    s.id = IdOf(before);
  }
  close(fd);
  return s;
}

// Whether a read can be taken for the whole file, not a moment of another
// program's in-place rewrite. Such a rewrite starts by emptying the file, so
// an empty file counts only once it has stayed so for a while. A file that
// this program saw before, written again this instant, may be half written.
// A new file, renamed into place, is whole.
bool Believable(const Snapshot& s) {
  if (!s.present) return true;
  if (!s.stable) return false;
  const bool known_inode = g_file.loaded && g_file.path == CurrentFile() && g_file.id.present &&
                           g_file.id.dev == s.id.dev && g_file.id.ino == s.id.ino;
  if (known_inode && g_file.settled && g_file.id == s.id) return true;
  const double age = AgeOf(s.id);
  if (age < -1.0) return true;  // a time in the future: another clock; nothing to judge by
  if (s.bytes.empty()) return age >= kEmptyQuietSeconds;
  return !(known_inode && age < kQuietSeconds);
}

void Notify() {
  if (g_watch) g_watch();
}

// Takes a snapshot as the registry's content.
void Adopt(const std::string& path, Snapshot& s, bool settled) {
  Loaded next;
  next.path = path;
  next.loaded = true;
  next.id = s.present ? s.id : FileId{};
  next.settled = settled;
  if (!s.present) {
  } else if (s.why.empty()) {
    next.doc = regfile::Parse(s.bytes);
    for (const auto& p : next.doc.problems) next.problems.push_back({p.line, p.message});
  } else {
    next.readable = false;
    next.problems.push_back({0, s.why});
  }
  const bool report = !(g_file.loaded && g_file.path == path && g_file.id == next.id);
  g_file = std::move(next);
  ++g_generation;
  if (report) Report(g_file);
}

void Pause(int milliseconds);
double Seconds();

// How long a reader with no earlier content waits for a file caught in the
// middle of an in-place rewrite (empty, or still changing) to settle.
constexpr double kFirstReadWaitSeconds = 1;

// Reads the file again when it is another file, or it changed since the
// last look. A read that may have caught another program in the middle of
// rewriting the file in place is not believed: the previous content stays
// until a later look finds the file settled.
void Refresh() {
  if (g_editing) return;
  const std::string& path = CurrentFile();
  struct stat st {};
  FileId now;
  if (stat(path.c_str(), &st) == 0) now = IdOf(st);
  const bool same_file = g_file.loaded && g_file.path == path;
  if (same_file && g_file.settled && g_file.id == now) return;

  Snapshot s = ReadOnce(path);
  bool settled = Believable(s);
  if (!settled && same_file && g_file.readable) {
    g_file.settled = false;
    return;
  }
  // With nothing read before (a one-shot `state get`, a program starting)
  // there is no earlier content to keep: the read waits a moment for the
  // rewrite to finish rather than take its empty start for the file.
  for (const double until = Seconds() + kFirstReadWaitSeconds; !settled && Seconds() < until;) {
    Pause(5);
    s = ReadOnce(path);
    settled = Believable(s);
  }
  Adopt(path, s, settled);
  Notify();
}

// A reader on a timer of its own (the emulator's panel) follows the item's
// tick at once: a look this soon after the last one finds what that found.
constexpr double kLookSeconds = 0.2;

// At most one look between two readings of the clock.
void Look() {
  if (g_editing) return;
  const unsigned clock = linux_backend::ClockReadings();
  if (g_looked && clock == g_look_clock) return;
  g_looked = true;
  g_look_clock = clock;
  g_look_at = Seconds();
  Refresh();
}

bool WriteAll(int fd, const std::string& bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeFolders(const std::string& folder, int& error) {
  if (folder.empty()) return true;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = ENOTDIR;
    return false;
  }
  std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), error)) return false;
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  error = errno;
  return false;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, following symbolic links to the end: a write goes
// into the file a link points to, and a dangling link's file is created.
bool ResolveLinks(const std::string& path, std::string& target, std::string& why) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n < 0) {
      why = "its link cannot be read: " + Reason(errno);
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
  }
  why = "it is a chain of too many symbolic links";
  return false;
}

// Why the file (or a new file in its folder) may not be written; empty when
// it may. Root passes every permission test, so a file or folder whose
// owner has no write permission counts as read-only for everyone.
std::string WriteProblem(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      int flags = 0;
      const bool got = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
      close(fd);
      if (got && (flags & FS_IMMUTABLE_FL)) return "it is immutable";
      if (got && (flags & FS_APPEND_FL)) return "it is append-only";
    }
    if (!(st.st_mode & S_IWUSR)) return "it is read-only (no write permission)";
    if (access(target.c_str(), W_OK) != 0) return Reason(errno);
  } else if (errno != ENOENT) {
    return Reason(errno);
  }
  const std::string folder = FolderOf(target);
  int error = 0;
  if (!MakeFolders(folder, error)) return "its folder " + folder + " cannot be made: " + Reason(error);
  if (stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
    return "its folder " + folder + " is read-only (no write permission)";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "its folder " + folder + ": " + Reason(errno);
  return {};
}

void Pause(int milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// How long a writer waits for the lock, and for a file that keeps changing.
constexpr double kLockWaitSeconds = 5;
constexpr double kSettleWaitSeconds = 3;

// The exclusive lock that every writer of the file takes: flock on
// FILE.lock beside it. Released when closed.
class FileLock {
 public:
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Take(const std::string& target, std::string& why) {
    const std::string path = target + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      why = "its lock file " + path + " cannot be opened: " + Reason(errno);
      return false;
    }
    const double until = Seconds() + kLockWaitSeconds;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why = "its lock file " + path + " cannot be locked: " + Reason(errno);
        return false;
      }
      if (Seconds() > until) {
        why = "another program has held its lock " + path + " for " +
              std::to_string(static_cast<int>(kLockWaitSeconds)) + " seconds";
        return false;
      }
      Pause(2);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// The file as it is once no one is in the middle of rewriting it.
bool ReadSettled(const std::string& target, Snapshot& s, std::string& why) {
  const double until = Seconds() + kSettleWaitSeconds;
  for (;;) {
    s = ReadOnce(target);
    if (!s.why.empty()) {
      why = "it " + s.why;
      return false;
    }
    if (Believable(s)) {
      // Lines that do not read, in a file written this very moment, may be
      // a part of it; a file broken for longer is broken.
      if (!s.present || AgeOf(s.id) > 1.0 || regfile::Parse(s.bytes).problems.empty()) return true;
    }
    if (Seconds() > until) {
      why = "another program keeps rewriting it";
      return false;
    }
    Pause(5);
  }
}

// Whether the file is still the one read: same file, size, time and bytes
// (the bytes for file systems whose times are too coarse to tell).
bool Unchanged(const std::string& target, const Snapshot& read) {
  struct stat st {};
  const bool present = stat(target.c_str(), &st) == 0;
  if (present != read.present) return false;
  if (!present) return true;
  if (IdOf(st) != read.id) return false;
  Snapshot again = ReadOnce(target);
  return again.why.empty() && again.stable && again.id == read.id && again.bytes == read.bytes;
}

// The new files of writers killed before they renamed them: every writer
// makes its file under the lock, so while this one holds it, any other is a
// leftover.
void RemoveLeftovers(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = "." + target.substr(target.find_last_of('/') + 1) + ".tmp-";
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.starts_with(prefix) && name.size() > prefix.size() &&
        name.find_first_not_of("0123456789-", prefix.size()) == std::string::npos)
      stale.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : stale) unlink(path.c_str());
}

// Writes `bytes` beside the target and renames it over the target when the
// target is still what `read` saw. 1: written; 0: the file changed, start
// again; -1: failed, with `why`.
int Replace(const std::string& target, const Snapshot& read, const std::string& bytes, std::string& why) {
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  static unsigned counter = 0;
  const std::string temp = folder + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
                           std::to_string(++counter);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = "a new file cannot be made in " + folder + ": " + Reason(errno);
    return -1;
  }
  int error = 0;
  bool ok = WriteAll(fd, bytes, error);
  struct stat old {};
  if (ok && read.present && stat(target.c_str(), &old) == 0) {
    // The new file is the old one's: its permissions, and its owner when
    // root writes another user's file.
    if (fchmod(fd, old.st_mode & 07777) != 0) error = errno, ok = false;
    if (ok && geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) (void)!fchown(fd, old.st_uid, old.st_gid);
  }
  if (ok && fsync(fd) != 0) error = errno, ok = false;
  if (close(fd) != 0 && ok) error = errno, ok = false;
  if (!ok) {
    unlink(temp.c_str());
    why = Reason(error) + "; the file is left as it was";
    return -1;
  }
  if (!Unchanged(target, read)) {
    unlink(temp.c_str());
    return 0;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    unlink(temp.c_str());
    why = Reason(error) + "; the file is left as it was";
    return -1;
  }
  if (int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);  // the rename itself survives a crash
    close(dir);
  }
  return 1;
}

// A value's data as the file holds it: little-endian numbers, UTF-16LE text
// with its terminator.
std::vector<std::uint8_t> NumberData(std::uint64_t value, int bytes) {
  std::vector<std::uint8_t> data;
  for (int b = 0; b < bytes; ++b) data.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  return data;
}

std::vector<std::uint8_t> StringData(std::u16string_view text) {
  std::vector<std::uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

using DocumentEdit = std::function<bool(regfile::Document& doc, std::string& why)>;

// Every write: under the lock, the file read as it is now, `edit` applied,
// and the new file put in its place only while the old one is unchanged.
// Whether the last change failed for lines of the file that do not read.
bool g_refused_for_lines = false;

linux_backend::EditOutcome Change(const DocumentEdit& edit, std::string& error) {
  using linux_backend::EditOutcome;
  g_refused_for_lines = false;
  const std::string path = CurrentFile();
  std::string target, why;
  auto fail = [&](const std::string& reason) {
    error = "the registry file " + path;
    if (target != path && !target.empty()) error += " (a link to " + target + ")";
    error += " cannot be written: " + reason;
    return EditOutcome::failed;
  };
  if (!ResolveLinks(path, target, why)) return fail(why);
  if (std::string problem = WriteProblem(target); !problem.empty()) return fail(problem);
  FileLock lock;
  if (!lock.Take(target, why)) return fail(why);
  RemoveLeftovers(target);

  const double until = Seconds() + kSettleWaitSeconds;
  for (;;) {
    Snapshot read;
    if (!ReadSettled(target, read, why)) return fail(why);
    // What the edit reads through the registry calls is this read.
    Adopt(path, read, true);
    if (!g_file.problems.empty()) {
      const auto& p = g_file.problems.front();
      g_refused_for_lines = g_file.readable;
      return fail("line " + std::to_string(p.line) + ": " + p.message +
                  "; nothing is written until the file is fixed");
    }
    regfile::Document doc = g_file.doc;
    g_editing = true;
    const bool planned = edit(doc, why);
    g_editing = false;
    if (!planned) {
      error = why;
      return EditOutcome::refused;
    }
    std::string bytes = regfile::Serialize(doc);
    if (bytes == read.bytes) return EditOutcome::written;  // nothing to change (or to create)
    const int replaced = Replace(target, read, bytes, why);
    if (replaced < 0) return fail(why);
    if (replaced > 0) {
      struct stat st {};
      g_file.doc = std::move(doc);
      g_file.problems.clear();
      g_file.id = stat(path.c_str(), &st) == 0 ? IdOf(st) : FileId{};
      g_file.settled = true;
      ++g_generation;
      Notify();
      return EditOutcome::written;
    }
    if (Seconds() > until) return fail("another program keeps replacing it");
  }
}

// For the registry calls, which answer only yes or no: the reason goes to
// stderr, where a desktop user sees it.
bool Change(const DocumentEdit& edit) {
  std::string error;
  const linux_backend::EditOutcome outcome = Change(edit, error);
  if (outcome == linux_backend::EditOutcome::written) return true;
  // Lines that do not read were reported, once, when the file was read.
  if (outcome == linux_backend::EditOutcome::failed && !g_refused_for_lines) std::fprintf(stderr, "tessel2: %s\n", error.c_str());
  return false;
}

// The keys that the samplers look up every second, each found once per
// document: a lookup by its folded name costs allocations and long string
// comparisons.
struct Lookup {
  platform::RegRoot root;
  std::u16string path;  // as asked for, trimmed
  const regfile::Key* key;
  // The values asked for by name, found once per document.
  struct Named {
    std::u16string name;
    const regfile::Value* value;
  };
  std::vector<Named> names;
};
constexpr std::size_t kMaxLookups = 64;
constexpr std::size_t kMaxNames = 16;
std::vector<Lookup> g_lookups;
unsigned g_lookups_generation = 0;

// Exact equality of paths and names asked for again and again; memcmp, as
// char16_t comparisons go one character at a time.
bool Same(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// The lookup entry of a key; -1 when there is no room left (then `key` is
// all there is).
int LookUp(platform::RegRoot root, std::u16string_view path, const regfile::Key*& key) {
  // The samplers open the same keys in the same order every second: the
  // entry after the last one found is tried first.
  static std::size_t next = 0;
  if (g_lookups_generation != g_generation) {
    g_lookups.clear();
    g_lookups.reserve(kMaxLookups);
    g_lookups_generation = g_generation;
    next = 0;
  }
  const std::size_t count = g_lookups.size();
  for (std::size_t n = 0, i = next < count ? next : 0; n < count; ++n, i = i + 1 < count ? i + 1 : 0) {
    const Lookup& l = g_lookups[i];
    if (l.root == root && Same(l.path, path)) {
      key = l.key;
      next = i + 1;
      return static_cast<int>(i);
    }
  }
  key = regfile::FindKey(g_file.doc, RootName(root), path);
  if (g_lookups.size() >= kMaxLookups) return -1;
  g_lookups.push_back({root, std::u16string(path), key, {}});
  next = g_lookups.size();
  return static_cast<int>(g_lookups.size() - 1);
}

const regfile::Value* Find(platform::RegistryKey* key, std::u16string_view name) {
  if (!key) return nullptr;
  const regfile::Key* found = nullptr;
  if (key->generation != g_generation || key->lookup < 0) {
    key->lookup = LookUp(key->root, key->path, found);
    key->generation = g_generation;
    if (key->lookup < 0) return found ? regfile::FindValue(*found, name) : nullptr;
  }
  Lookup& l = g_lookups[static_cast<std::size_t>(key->lookup)];
  if (!l.key) return nullptr;
  for (const Lookup::Named& n : l.names)
    if (Same(n.name, name)) return n.value;
  const regfile::Value* value = regfile::FindValue(*l.key, name);
  if (l.names.size() < kMaxNames) l.names.push_back({std::u16string(name), value});
  return value;
}

// Closed keys are kept for the next opening, path buffer and all (in a
// plain array, which outlives every static destructor).
constexpr std::size_t kMaxSpareKeys = 16;
platform::RegistryKey* g_spare_keys[kMaxSpareKeys];
std::size_t g_spare_count = 0;

platform::RegistryKey* NewKey(platform::RegRoot root, std::u16string_view path, int lookup) {
  platform::RegistryKey* key;
  if (g_spare_count > 0) {
    key = g_spare_keys[--g_spare_count];
  } else {
    key = new platform::RegistryKey{};
  }
  key->root = root;
  key->path.assign(path);
  key->lookup = lookup;
  key->generation = lookup >= 0 ? g_generation : 0;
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

void SetRegistryFile(const std::string& path) {
  g_set_path = path;
  g_looked = false;
}

void CheckRegistryFile() {
  g_looked = false;
  Look();
}

void LookAtRegistryFile() {
  if (g_looked && Seconds() - g_look_at < kLookSeconds) return;
  CheckRegistryFile();
}

void SetRegistryWatch(void (*changed)()) { g_watch = changed; }

std::vector<std::u16string> RegistryValueNames(platform::RegRoot root, std::u16string_view key) {
  Look();
  std::vector<std::u16string> names;
  if (const regfile::Key* k = regfile::FindKey(g_file.doc, RootName(root), Trimmed(key)))
    for (const regfile::Value& v : k->values) names.push_back(v.name);
  return names;
}

EditOutcome EditRegistry(const std::function<bool(std::vector<RegistryEdit>&, std::string&)>& plan,
                         std::string& error) {
  return Change(
      [&](regfile::Document& doc, std::string& why) {
        std::vector<RegistryEdit> edits;
        if (!plan(edits, why)) return false;
        for (const RegistryEdit& e : edits) {
          const std::u16string_view root = RootName(e.root);
          const std::u16string_view key = Trimmed(e.key);
          std::vector<std::uint8_t> data;
          std::uint32_t type = regfile::kDword;
          switch (e.kind) {
            case RegistryEdit::remove:
              regfile::DeleteValue(doc, root, key, e.name);
              continue;
            case RegistryEdit::dword:
              data = NumberData(e.number, 4);
              break;
            case RegistryEdit::qword:
              type = regfile::kQword;
              data = NumberData(e.number, 8);
              break;
            case RegistryEdit::string:
              type = regfile::kString;
              data = StringData(e.text);
              break;
          }
          regfile::SetValue(doc, root, key, e.name, type, data);
        }
        return true;
      },
      error);
}

std::string RegistryFile() { return CurrentFile(); }

std::vector<RegistryProblem> RegistryProblems() {
  Refresh();
  return g_file.problems;
}

}  // namespace linux_backend

namespace platform {

// Each content the file has held is a version of its own.
unsigned RegistryVersion() {
  Look();
  return g_generation;
}

RegistryKey* RegOpenKey(RegRoot root, std::u16string_view subkey) {
  Look();
  subkey = Trimmed(subkey);
  const regfile::Key* found = nullptr;
  const int lookup = LookUp(root, subkey, found);
  if (!found) return nullptr;
  return NewKey(root, subkey, lookup);
}

RegistryKey* RegCreateKey(RegRoot root, std::u16string_view subkey) {
  subkey = Trimmed(subkey);
  bool ok = Change([&](regfile::Document& doc, std::string&) {
    regfile::CreateKey(doc, RootName(root), subkey);
    return true;
  });
  if (!ok) return nullptr;
  return NewKey(root, subkey, -1);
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
  const std::vector<std::uint8_t> data = StringData(text);
  return Change([&](regfile::Document& doc, std::string&) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kString, data);
    return true;
  });
}

bool RegSetDword(RegistryKey* key, std::u16string_view name, std::uint32_t value) {
  if (!key) return false;
  const std::vector<std::uint8_t> data = NumberData(value, 4);
  return Change([&](regfile::Document& doc, std::string&) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kDword, data);
    return true;
  });
}

bool RegSetQword(RegistryKey* key, std::u16string_view name, std::uint64_t value) {
  if (!key) return false;
  const std::vector<std::uint8_t> data = NumberData(value, 8);
  return Change([&](regfile::Document& doc, std::string&) {
    regfile::SetValue(doc, RootName(key->root), key->path, name, regfile::kQword, data);
    return true;
  });
}

bool RegDeleteSubkey(RegistryKey* key, std::u16string_view subkey) {
  if (!key || Trimmed(subkey).empty()) return false;
  const std::u16string path = FullPath(key, subkey);
  return Change([&](regfile::Document& doc, std::string&) {
    return regfile::DeleteKey(doc, RootName(key->root), path);
  });
}

}  // namespace platform
