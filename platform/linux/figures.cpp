// Battery, memory and storage of the host, each of which the registry file
// can override to stand in for a device:
//   HKEY_LOCAL_MACHINE\Software\Orvik\Tessel2\Emulator\Power   "BatteryFlag", "BatteryLifePercent"
//   ...\Emulator\Memory   "Total", "Free"                  (bytes)
//   ...\Emulator\Storage  one value per folder ("\" for the main storage,
//                         "\SD Card" ...) holding "TOTAL FREE" in bytes
// Numbers may be dword:, hex(b): or decimal text.
#include "platform/figures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/linux/linux.h"
#include "platform/registry.h"

using namespace std::string_view_literals;

namespace {

constexpr std::u16string_view kPowerKey = linux_backend::kEmulatorPowerKey;
constexpr std::u16string_view kMemoryKey = linux_backend::kEmulatorMemoryKey;
constexpr std::u16string_view kStorageKey = linux_backend::kEmulatorStorageKey;

std::optional<std::uint64_t> DecimalNumber(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A host file read again and again, kept open: each reading is a read from
// its start, without walking the path again.
struct KeptFile {
  const char* path;
  int flags;
  int fd = -1;
  int Get() {
    if (fd < 0) fd = open(path, flags | O_CLOEXEC);
    return fd;
  }
  void Drop() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// DecimalNumber of a registry text, read where it is: only ASCII digits and
// blanks can make a number, so nothing needs converting.
std::optional<std::uint64_t> DecimalNumber(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  // Up to 19 digits cannot overflow; only longer texts need the check.
  constexpr std::size_t kSafeDigits = 19;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
    if (i >= kSafeDigits && v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

// Text values of the overrides are read into one buffer that every sample
// reuses.
std::u16string& TextBuffer() {
  static std::u16string text;
  return text;
}

std::optional<std::uint64_t> NumberValue(platform::RegistryKey* key, std::u16string_view name) {
  std::uint32_t d = 0;
  std::uint64_t q = 0;
  std::u16string& text = TextBuffer();
  if (platform::RegGetDword(key, name, d)) return d;
  if (platform::RegGetQword(key, name, q)) return q;
  if (platform::RegGetString(key, name, text)) return DecimalNumber(std::u16string_view(text));
  return std::nullopt;
}

// The overrides of one figure as read at a registry version; they are read
// again only when the registry changes, since the figures are sampled every
// second.
struct KeptOverrides {
  unsigned version = 0;  // 0: not read yet
  std::optional<std::uint64_t> first, second;
};

// The emulator key of one figure; null when the registry has none.
struct Overrides {
  explicit Overrides(std::u16string_view key_path)
      : key(platform::RegOpenKey(platform::RegRoot::local_machine, key_path)) {}
  ~Overrides() { platform::RegCloseKey(key); }
  Overrides(const Overrides&) = delete;
  Overrides& operator=(const Overrides&) = delete;
  std::optional<std::uint64_t> Number(std::u16string_view name) const {
    return key ? NumberValue(key, name) : std::nullopt;
  }
  platform::RegistryKey* key;
};

// Reads a figure's two number overrides into `kept` when the registry has
// changed since they were read.
void KeepOverrides(KeptOverrides& kept, std::u16string_view key_path, std::u16string_view first,
                   std::u16string_view second) {
  const unsigned version = platform::RegistryVersion();
  if (kept.version == version) return;
  Overrides o(key_path);
  kept = {version, o.Number(first), o.Number(second)};
}

// The first line of a small file of a power supply's folder, read into a
// buffer of the caller's; empty when it cannot be read.
std::string_view ReadSmallFile(const char* folder, const char* name, char (&buffer)[128]) {
  char path[512];
  if (std::snprintf(path, sizeof path, "%s/%s", folder, name) >= static_cast<int>(sizeof path)) return {};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n <= 0) return {};
  std::string_view s(buffer, static_cast<std::size_t>(n));
  return s.substr(0, s.find('\n'));
}

struct HostBattery {
  bool found = false;
  std::optional<std::uint64_t> percent;
  bool charging = false;
};

// The system batteries among the host's power supplies, by name in order.
// Batteries of attached devices (a mouse, a headset) report scope "Device"
// and do not count. Supplies come and go rarely, and listing the folder and
// reading each supply's type cost more than the level itself: the list is
// made again every kListMilliseconds.
constexpr const char* kSupplies = "/sys/class/power_supply";
constexpr std::int64_t kListMilliseconds = 30'000;
constexpr int kMaxSupplies = 32;
struct Batteries {
  char names[kMaxSupplies][64];
  int count = 0;
  std::int64_t listed_at = INT64_MIN;
};

void ListBatteries(Batteries& out) {
  out.count = 0;
  // Listed with getdents64 into a buffer kept between listings, and the
  // files read into buffers on the stack: no allocation, no stream.
  static KeptFile folder{kSupplies, O_RDONLY | O_DIRECTORY};
  const int fd = folder.Get();
  if (fd < 0) return;
  static char listing[8192];
  static char names[kMaxSupplies][64];
  int count = 0;
  long n;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    folder.Drop();
    return;
  }
  while ((n = syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(listing + at);
      if (e->d_name[0] != '.' && count < kMaxSupplies && std::strlen(e->d_name) < sizeof names[0])
        std::strcpy(names[count++], e->d_name);
      at += e->d_reclen;
    }
  }
  if (n < 0) folder.Drop();
  char* order[kMaxSupplies];
  for (int i = 0; i < count; ++i) order[i] = names[i];
  std::sort(order, order + count, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  char buffer[128];
  for (int i = 0; i < count; ++i) {
    char base[128];
    std::snprintf(base, sizeof base, "%s/%s", kSupplies, order[i]);
    if (ReadSmallFile(base, "type", buffer) != "Battery" || ReadSmallFile(base, "scope", buffer) == "Device")
      continue;
    std::strcpy(out.names[out.count++], order[i]);
  }
}

// The first present system battery; `now` in monotonic milliseconds.
HostBattery ReadHostBattery(std::int64_t now) {
  static Batteries batteries;
  if (batteries.listed_at == INT64_MIN || now - batteries.listed_at >= kListMilliseconds ||
      now < batteries.listed_at) {
    ListBatteries(batteries);
    batteries.listed_at = now;
  }
  HostBattery b;
  char buffer[128];
  for (int i = 0; i < batteries.count; ++i) {
    char base[128];
    std::snprintf(base, sizeof base, "%s/%s", kSupplies, batteries.names[i]);
    const std::string_view present = ReadSmallFile(base, "present", buffer);
    if (present == "0") continue;
    // A battery gone since the listing: list again at the next sample.
    if (present.empty() && ReadSmallFile(base, "type", buffer).empty()) {
      batteries.listed_at = INT64_MIN;
      continue;
    }
    b.found = true;
    b.charging = ReadSmallFile(base, "status", buffer) == "Charging";
    b.percent = DecimalNumber(ReadSmallFile(base, "capacity", buffer));
    if (!b.percent) {
      auto now_level = DecimalNumber(ReadSmallFile(base, "energy_now", buffer));
      auto full = DecimalNumber(ReadSmallFile(base, "energy_full", buffer));
      if (!now_level || !full) {
        now_level = DecimalNumber(ReadSmallFile(base, "charge_now", buffer));
        full = DecimalNumber(ReadSmallFile(base, "charge_full", buffer));
      }
      if (now_level && full && *full > 0) b.percent = std::min<std::uint64_t>(*now_level * 100 / *full, 100);
    }
    break;
  }
  return b;
}

// The host's battery at most once in kBatteryMilliseconds: the item and the
// emulator's panel both sample it once a second, on the same second.
constexpr std::int64_t kBatteryMilliseconds = 500;

HostBattery FindHostBattery() {
  static HostBattery kept;
  static std::int64_t read_at = INT64_MIN;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  const std::int64_t now = static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  if (read_at == INT64_MIN || now - read_at >= kBatteryMilliseconds || now < read_at) {
    kept = ReadHostBattery(now);
    read_at = now;
  }
  return kept;
}

// The host's free memory and main storage stand in for the device's, which
// the item samples every second. On a host they move by some bytes nearly
// every second, and reading them (the kernel makes /proc/meminfo whole at
// each read) cost more than the rest of an idle tick: they are read again
// once in kHostSampleSeconds, in the same periods for both, so that their
// texts change together.
constexpr std::int64_t kHostSampleSeconds = 5;

std::int64_t HostSamplePeriod() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) / kHostSampleSeconds;
}

// The figures of /proc/meminfo's lines that the memory status uses, in bytes.
void ParseMeminfo(std::string_view text, std::optional<std::uint64_t>& mem_total,
                  std::optional<std::uint64_t>& available, std::optional<std::uint64_t>& mem_free,
                  std::optional<std::uint64_t>& buffers, std::optional<std::uint64_t>& cached) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    std::string_view rest = line.substr(colon + 1);
    if (rest.ends_with("kB")) rest.remove_suffix(2);
    auto v = DecimalNumber(rest);
    if (!v) continue;
    *v *= 1024;
    if (name == "MemTotal") mem_total = v;
    else if (name == "MemAvailable") available = v;
    else if (name == "MemFree") mem_free = v;
    else if (name == "Buffers") buffers = v;
    else if (name == "Cached") cached = v;
  }
}

// Level bits as the device reports them: high above 66 %, low below 33 %,
// critical below 5 %, none in between.
std::uint8_t LevelFlags(std::uint64_t percent) {
  if (percent > 66) return platform::kBatteryHigh;
  if (percent < 5) return platform::kBatteryCritical;
  if (percent < 33) return platform::kBatteryLow;
  return 0;
}

}  // namespace

namespace platform {

bool GetPowerStatus(PowerStatus& out) {
  static KeptOverrides kept;
  // Names of known length: the idle tick measures no string.
  KeepOverrides(kept, kPowerKey, u"BatteryFlag"sv, u"BatteryLifePercent"sv);
  const auto flag = kept.first;
  const auto percent = kept.second;
  PowerStatus s;
  if (!flag || !percent) {
    HostBattery b = FindHostBattery();
    if (!b.found) {
      s.battery_flag = kBatteryNoBattery;
      s.battery_life_percent = 255;
    } else if (b.percent) {
      s.battery_life_percent = static_cast<std::uint8_t>(std::min<std::uint64_t>(*b.percent, 100));
      s.battery_flag = LevelFlags(*b.percent);
      if (b.charging) s.battery_flag |= kBatteryCharging;
    } else if (!flag && !percent) {
      return false;  // a battery whose level cannot be read
    }
  }
  if (flag) s.battery_flag = static_cast<std::uint8_t>(std::min<std::uint64_t>(*flag, 255));
  if (percent) s.battery_life_percent = static_cast<std::uint8_t>(std::min<std::uint64_t>(*percent, 255));
  out = s;
  return true;
}

void GetMemoryStatus(MemoryStatus& out) {
  static KeptOverrides kept;
  KeepOverrides(kept, kMemoryKey, u"Total"sv, u"Free"sv);
  const auto total = kept.first;
  const auto free = kept.second;
  MemoryStatus m;
  static MemoryStatus host;
  static std::int64_t host_period = INT64_MIN;
  if ((!total || !free) && HostSamplePeriod() == host_period) {
    m = host;
  } else if (!total || !free) {
    // Into a buffer kept between samples, no stream and no line strings,
    // and only as far as the lines needed. MemTotal, MemFree and
    // MemAvailable are the first three lines; a kernel without MemAvailable
    // (before 3.14) is read on to Buffers and Cached.
    static char buffer[16384];
    static KeptFile meminfo{"/proc/meminfo", O_RDONLY};
    constexpr std::size_t kFirstLines = 256;
    std::size_t size = 0;
    std::optional<std::uint64_t> mem_total, available, mem_free, buffers, cached;
    for (std::size_t want = kFirstLines;; want = sizeof buffer) {
      size = 0;
      if (const int fd = meminfo.Get(); fd >= 0) {
        // A read that leaves room in the buffer has reached the end.
        ssize_t n = 0;
        while (size < want && (n = pread(fd, buffer + size, want - size, static_cast<off_t>(size))) > 0) {
          size += static_cast<std::size_t>(n);
          if (size < want) break;
        }
        if (n < 0) meminfo.Drop();
      }
      // Only whole lines count: a number cut at the buffer's end is no number.
      if (size == want && want < sizeof buffer) {
        const std::string_view read(buffer, size);
        const std::size_t last = read.rfind('\n');
        size = last == std::string_view::npos ? 0 : last + 1;
      }
      const std::string_view lines(buffer, size);
      const bool whole = size < want;
      ParseMeminfo(lines, mem_total, available, mem_free, buffers, cached);
      if ((mem_total && available) || whole || want == sizeof buffer) break;
    }
    // Kernels before 3.14 have no MemAvailable; free plus caches is close.
    if (!available && mem_free) available = *mem_free + buffers.value_or(0) + cached.value_or(0);
    m.total = mem_total.value_or(0);
    m.available = available.value_or(0);
    host = m;
    host_period = HostSamplePeriod();
  }
  if (total) m.total = *total;
  if (free) m.available = *free;
  out = m;
}

bool GetDiskFreeSpace(std::u16string_view folder, std::uint64_t& free_to_caller,
                      std::uint64_t& total) {
  // The folders' overrides, each read once per registry version.
  struct Kept {
    std::u16string folder;
    std::optional<std::uint64_t> total, free;
  };
  static std::vector<Kept> kept;
  static unsigned kept_version = 0;
  if (const unsigned version = platform::RegistryVersion(); version != kept_version) {
    kept.clear();
    kept_version = version;
  }
  const std::u16string_view name = folder.empty() ? std::u16string_view(u"\\") : folder;
  const Kept* found = nullptr;
  for (const Kept& k : kept)
    if (k.folder == name) found = &k;
  if (found == nullptr) {
    Kept k{std::u16string(name), std::nullopt, std::nullopt};
    Overrides o(kStorageKey);
    std::u16string& text = TextBuffer();
    if (o.key && RegGetString(o.key, name, text)) {
      const std::u16string_view s = text;
      std::size_t split = s.find_first_of(u" \t", s.find_first_not_of(u" \t"));
      if (split != std::u16string_view::npos) {
        k.total = DecimalNumber(s.substr(0, split));
        k.free = DecimalNumber(s.substr(split));
      }
    }
    kept.push_back(std::move(k));
    found = &kept.back();
  }
  if (found->total && found->free) {
    total = *found->total;
    free_to_caller = *found->free;
    return true;
  }
  const std::string host = linux_backend::HostPath(name);
  // The main storage (the device root, which is always there) follows the
  // host's memory in its sample periods; a card's folder may come and go,
  // and is looked at every time.
  struct Sample {
    std::string host;
    std::int64_t period = INT64_MIN;
    std::uint64_t total = 0, free = 0;
  };
  static Sample main;
  const bool is_main = name == u"\\";
  if (is_main && main.host == host && main.period == HostSamplePeriod()) {
    total = main.total;
    free_to_caller = main.free;
    return true;
  }
  struct statvfs vfs {};
  if (statvfs(host.c_str(), &vfs) != 0) return false;
  total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  free_to_caller = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (is_main) main = {host, HostSamplePeriod(), total, free_to_caller};
  return true;
}

}  // namespace platform
