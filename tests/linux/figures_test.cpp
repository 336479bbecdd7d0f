/*
 * Checks the power, memory and disk figures, which come from the host unless the emulator keys in
 * the registry file replace them. Each test writes the registry file first and then asks the
 * platform functions. One test overrides the figures it reads, the other leaves most of them to
 * the host and so can only check those against limits or a second reading.
 */
#include "platform/figures.h"

#include <sys/statvfs.h>

#include "base/text.h"
#include "tests/support/temp_folder.h"

namespace {

class FiguresTest : public TempFolderTest {
 protected:
  // Puts the header line in front, so callers pass only keys and values.
  void Emulate(const std::string& lines) {
    WriteWhole(registry_, "Windows Registry Editor Version 5.00\n\n" + lines);
  }
};

// The same kind of figure may be stored as a dword, a decimal string or a little-endian hex(b)
// quadword: the bytes 00,00,00,04 are 0x04000000, or 67108864. A disk string holds the total first
// and then the free bytes, the reverse of the function's output arguments.
TEST_F(FiguresTest, RegistryOverridesEveryFigure) {
  Emulate(
      "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Power]\n"
      "\"BatteryFlag\"=dword:00000008\n"
      "\"BatteryLifePercent\"=\"55\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Memory]\n"
      "\"Total\"=hex(b):00,00,00,04,00,00,00,00\n"
      "\"Free\"=\"16777216\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Storage]\n"
      "\"\\\\\"=\"1000 250\"\n"
      "\"\\\\SD Card\"=\"  8589934592   4294967296 \"\n"
      "\"\\\\Broken\"=\"12\"\n");
  platform::PowerStatus p;
  ASSERT_TRUE(platform::GetPowerStatus(p));
  EXPECT_EQ(p.battery_flag, 8);
  EXPECT_EQ(p.battery_life_percent, 55);

  platform::MemoryStatus m;
  platform::GetMemoryStatus(m);
  EXPECT_EQ(m.total, 67108864u);
  EXPECT_EQ(m.available, 16777216u);

  std::uint64_t free = 0, total = 0;
  // An empty path means the device's root, whose value is named by a single backslash.
  ASSERT_TRUE(platform::GetDiskFreeSpace(u"", free, total));
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(free, 250u);
  ASSERT_TRUE(platform::GetDiskFreeSpace(u"\\sd card", free, total));  // names ignore case
  // 8589934592 is 2^33, so the figures must survive beyond 32 bits, and the spaces around the
  // numbers are skipped.
  EXPECT_EQ(total, 8589934592u);
  EXPECT_EQ(free, 4294967296u);
  // A malformed figure leaves the host's: here a folder that does not exist.
  EXPECT_FALSE(platform::GetDiskFreeSpace(u"\\Broken", free, total));
}

// Overrides apply value by value: Free is emulated as 0x1000, 4096 bytes, while Total has no value
// and stays the host's.
TEST_F(FiguresTest, HostFiguresWithoutOverrides) {
  Emulate("[HKEY_LOCAL_MACHINE\\Software\\Orvik\\Tessel2\\Emulator\\Memory]\n"
          "\"Free\"=dword:00001000\n");
  platform::MemoryStatus m;
  platform::GetMemoryStatus(m);
  EXPECT_GT(m.total, 1u << 20);  // the host's total beside the emulated free figure
  EXPECT_EQ(m.available, 4096u);

  std::filesystem::create_directories(dir_ + "/device/Storage Card");
  struct statvfs vfs {};
  // The card's folder lies below dir_ on the same file system, so both report the same total.
  ASSERT_EQ(statvfs(dir_.c_str(), &vfs), 0);
  std::uint64_t free = 0, total = 0;
  ASSERT_TRUE(platform::GetDiskFreeSpace(u"\\Storage Card", free, total));
  // f_blocks counts units of f_frsize, not of f_bsize.
  EXPECT_EQ(total, static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize);
  // Free space can change between two readings, so it is only held to the total.
  EXPECT_LE(free, total);
  EXPECT_FALSE(platform::GetDiskFreeSpace(u"\\No Card", free, total));

  platform::PowerStatus p;
  // A host may have no power status to give, and then there is nothing to check.
  if (platform::GetPowerStatus(p)) {
    // Either no battery at all, or a level with its flags.
    if (p.battery_flag == platform::kBatteryNoBattery) EXPECT_EQ(p.battery_life_percent, 255);
    else EXPECT_LE(p.battery_life_percent, 100);
  }
}

}  // namespace
