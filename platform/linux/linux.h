// Control of the Linux backend by the desktop programs: where the item's
// files, the device's folders and the registry live, and which clock runs.
// Everything here is optional; without a call the defaults below apply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "platform/registry.h"

namespace linux_backend {

// The item folder (the one holding skins/). Empty restores the default
// search: $TESSEL2_HOME, the installed data folder when it holds skins/,
// then the source tree.
void SetItemFolder(const std::string& folder);
// The item folder in use, absolute, without a trailing '/'.
std::string ItemFolder();

// The code page that text files which are not UTF-8 are read in (a skin
// file written for a device whose ANSI code page is another); default
// 1252. False, with nothing changed, for a code page this reading does not
// know (base/code_pages.h).
bool SetCodePage(unsigned number);

// Host folder that device paths ("\Storage Card\x") are mapped under;
// empty restores the default: $TESSEL2_DEVICE_ROOT, else the item's own
// folder $XDG_DATA_HOME/tessel2/device (~/.local/share when unset), made at
// its first use. Never the host's "/": a skin's "\bin\sh" is not /bin/sh.
void SetDeviceRoot(const std::string& folder);
// The device root in use, absolute, without a trailing '/'.
std::string DeviceRoot();

// Host path of a device path: one starting with '/' is a host path already,
// any other is taken under the device root; '\' becomes '/'. A component
// that does not exist with this letter case is matched without regard to
// case, as the device's file system does.
std::string HostPath(std::u16string_view device_path);

// The registry file. Empty restores the default search: $TESSEL2_REGISTRY,
// then $XDG_CONFIG_HOME/tessel2/registry.reg (~/.config when unset).
void SetRegistryFile(const std::string& path);
std::string RegistryFile();

// A line of the registry file that could not be read.
struct RegistryProblem {
  int line = 0;  // 1-based; 0 when the file as a whole cannot be read
  std::string message;
};
// Problems of the registry file as it was last read (read it first when it
// was not read yet, or changed since). Empty when it reads cleanly or is
// absent.
std::vector<RegistryProblem> RegistryProblems();

// The registry file is looked at (one stat) at most once between two
// readings of the local clock: the item's refresh reads the clock and then
// opens a dozen keys. This looks now, for a reader that reads no clock.
void CheckRegistryFile();
// The same, unless the file was looked at within the last fifth of a
// second: for a reader on a timer of its own, such as the emulator's panel,
// which runs just after the item's tick.
void LookAtRegistryFile();
// Called after the registry's content changed: another program's edit seen
// at a look, or a write of this program. Null for none.
void SetRegistryWatch(void (*changed)());

// One value to store or delete in the registry file.
struct RegistryEdit {
  enum Kind { dword, qword, string, remove };
  platform::RegRoot root = platform::RegRoot::current_user;
  std::u16string key;
  std::u16string name;
  Kind kind = dword;
  std::uint64_t number = 0;  // dword, qword
  std::u16string text;       // string
};

// What a change of the registry file came to.
enum class EditOutcome { written, refused, failed };

// Changes the registry file in one replacement, under its lock (flock on
// FILE.lock beside the file, links followed). `plan` is given the file as it
// is now, read through the ordinary registry calls and the figures (which
// read their overrides there), and lists the edits; false with a reason
// refuses the change (nothing is written). When the file changed before the
// new one could replace it, `plan` runs again on the new content. `failed`
// says, naming the file, why it could not be written.
EditOutcome EditRegistry(
    const std::function<bool(std::vector<RegistryEdit>& edits, std::string& why)>& plan,
    std::string& error);

// The names of a key's values, in file order; empty when there is no key.
std::vector<std::u16string> RegistryValueNames(platform::RegRoot root, std::u16string_view key);

// The overrides of the host's figures, under HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kEmulatorPowerKey = u"Software\\Orvik\\Tessel2\\Emulator\\Power";
inline constexpr std::u16string_view kEmulatorMemoryKey = u"Software\\Orvik\\Tessel2\\Emulator\\Memory";
inline constexpr std::u16string_view kEmulatorStorageKey = u"Software\\Orvik\\Tessel2\\Emulator\\Storage";

// How many times the local clock was read; for the backend's own caches.
unsigned ClockReadings();

// Why the last launch that failed could not start anything ("no
// application opens /x/y.abc", or GIO's own reason), for a status line;
// empty when none failed since the last call, which clears it.
std::string TakeLaunchProblem();

// What OpenWithDefaultApp does with what the item asks to open: `record`
// (the default) keeps the request for the program, which decides after the
// item's handling whether to start it; `start` starts it at once.
enum class LaunchMode { record, start };
void SetLaunchMode(LaunchMode mode);
// A launch the item asked for: the path as the item gave it, and the host
// path it maps to. A request with an empty path stands for those left out
// after the first thousand.
struct LaunchRequest {
  std::u16string path;
  std::string host;
};
// The requests recorded since the last call, in order; the call clears them.
std::vector<LaunchRequest> TakeLaunchRequests();
// Called whenever a request is recorded, from inside the item's handling:
// it may schedule, never ask. Null for none.
void SetLaunchWatch(void (*recorded)());
// Why a host file may not be started: empty when it is a file or a folder
// that, links followed and ".." taken away, lies inside one of the folders.
std::string LaunchRefusal(const std::string& host, const std::vector<std::string>& folders);
// Starts a host file with its type's default application, without a shell
// and without waiting; false with the reason in TakeLaunchProblem.
bool StartDefaultApp(const std::string& host);

// From now on the local time is `start`, then running on with the monotonic
// clock when `running`, else frozen.
void SetClockStart(const SystemTime& start, bool running);
// Back to the host's local time (honouring TZ).
void UseHostClock();

// The screen's vertical resolution that ScreenDpiY() reports (default 96);
// the icon sizes follow it. Values below 1 restore the default.
void SetScreenDpi(int dpi);

}  // namespace linux_backend
