// An idle refresh must not allocate: the item refreshes every second for
// months, and a heap that is touched every second fragments and costs power.
// A change must still come through the buffers the idle path reuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "base/time.h"
#include "item/host/globals.h"
#include "item/host/refresh.h"
#include "item/host/window_proc.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "item/skin/load.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "platform/linux/linux.h"
#include "platform/linux/today.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace {
std::uint64_t g_news = 0;
bool g_counting = false;
const char* g_watched_file = nullptr;
std::uint64_t g_file_checks = 0;
}  // namespace

// Looks at the registry file are counted: an idle refresh makes one.
extern "C" int stat(const char* path, struct stat* buf) noexcept {
  if (g_counting && g_watched_file && std::strcmp(path, g_watched_file) == 0) ++g_file_checks;
  return fstatat(AT_FDCWD, path, buf, 0);
}

// The pair is malloc and free underneath, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting) ++g_news;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

SystemTime At(int minute) { return base::MakeSystemTime(2024, 3, 15, 12, minute); }

class IdleRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tessel-idle-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    registry_ = dir_ + "/registry.reg";
    std::filesystem::copy_file(std::string(TESSEL_TEST_DATA) + "/device.reg", registry_);
    linux_backend::SetRegistryFile(registry_);
    linux_backend::SetItemFolder(TESSEL_SOURCE_ROOT);
    linux_backend::SetClockStart(At(0), false);
    ItemLibraryAttach(nullptr);
    window_ = platform::CreateItemWindow(nullptr, platform::ScreenWidth(), 0);
    ASSERT_NE(window_, nullptr);
    linux_backend::ResizeWindow(window_, platform::ScreenWidth(), TotalHeight());
    RefreshItem(window_, true);
  }
  void TearDown() override {
    platform::DestroyItemWindow(window_);
    ReleaseSkinPictures();
    g_skin = Skin{};
    linux_backend::SetRegistryFile("");
    linux_backend::SetItemFolder("");
    linux_backend::UseHostClock();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The display text of the first item whose template is `text`.
  std::u16string Shown(std::u16string_view text) {
    for (const Item& item : g_skin.items)
      if (item.text == text) return item.display_text;
    return u"<no such item>";
  }

  // Operator new calls of `ticks` refreshes.
  std::uint64_t NewsOf(int ticks) {
    g_news = 0;
    g_file_checks = 0;
    g_watched_file = registry_.c_str();
    g_counting = true;
    for (int i = 0; i < ticks; ++i) RefreshItem(window_, false);
    g_counting = false;
    return g_news;
  }

  std::string dir_;
  std::string registry_;
  WindowHandle window_ = nullptr;
};

TEST_F(IdleRefresh, AllocatesNothing) {
  ASSERT_EQ(g_host.skin_name, u"default");
  ASSERT_EQ(Shown(u"[operator]"), u"Nordic Mobile");
  RefreshItem(window_, false);  // the reused buffers reach their size
  const unsigned readings = linux_backend::ClockReadings();
  EXPECT_EQ(NewsOf(5), 0u);
  // Nothing in the file changed: no key is opened, the file is looked at once.
  EXPECT_EQ(g_file_checks, 5u);
  // One reading of the clock a tick: its texts show the moment its figures
  // were taken, and the registry, which looks again after each reading, is
  // looked at once.
  EXPECT_EQ(linux_backend::ClockReadings() - readings, 5u);
  EXPECT_FALSE(SampleSystemState());
  EXPECT_FALSE(SampleDeviceFigures());
}

TEST_F(IdleRefresh, StillSeesChanges) {
  RefreshItem(window_, false);
  ASSERT_EQ(Shown(u"[sms]"), u"3");
  ASSERT_EQ(Shown(u"[time]"), u"12:00");

  // Another program rewrites the file: new texts of other lengths.
  std::string bytes;
  {
    std::ifstream in(registry_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto swap = [&](const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
  };
  swap("\"Count\"=dword:00000003", "\"Count\"=dword:0000000c");
  swap("\"Nordic Mobile\"", "\"N\"");
  swap("\"BatteryLifePercent\"=dword:00000050", "\"BatteryLifePercent\"=dword:00000064");
  swap("\"Free\"=\"67108864\"", "\"Free\"=\"33554432\"");
  std::ofstream(registry_ + ".new", std::ios::binary) << bytes;
  ASSERT_EQ(std::rename((registry_ + ".new").c_str(), registry_.c_str()), 0);

  RefreshItem(window_, false);
  EXPECT_EQ(Shown(u"[sms]"), u"12");
  EXPECT_EQ(Shown(u"[operator]"), u"N");
  EXPECT_EQ(Shown(u"[battery]"), u"100%");
  EXPECT_EQ(Shown(u"[ram]"), u"75%");

  // And back to no operator: the phone-off text.
  swap("\"Current Operator Name\"=\"N\"\n", "");
  std::ofstream(registry_ + ".new", std::ios::binary) << bytes;
  ASSERT_EQ(std::rename((registry_ + ".new").c_str(), registry_.c_str()), 0);
  RefreshItem(window_, false);
  EXPECT_EQ(Shown(u"[operator]"), u"No phone");

  // The file stays as it is, but what the shell values read into does not:
  // another phone-off text, a value the skin did not need before.
  g_skin.settings.phone_off = u"Radio off";
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.operator_text, u"Radio off");
  g_device.need[kNeedBluetooth] = 0;
  EXPECT_FALSE(SampleSystemState());
  const std::int32_t seen = g_device.bluetooth_on;
  g_device.bluetooth_on = seen != 0 ? 0 : 1;
  g_device.need[kNeedBluetooth] = 1;
  EXPECT_TRUE(SampleSystemState());
  EXPECT_EQ(g_device.bluetooth_on, seen);

  // The next minute.
  linux_backend::SetClockStart(At(1), false);
  RefreshItem(window_, false);
  EXPECT_EQ(Shown(u"[time]"), u"12:01");
  EXPECT_EQ(g_last_time_text, u"12:01");
}

}  // namespace
