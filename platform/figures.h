// Device figures: power, memory and storage.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Battery flag bits as the device's power status reports them.
constexpr std::uint8_t kBatteryHigh = 1;
constexpr std::uint8_t kBatteryLow = 2;
constexpr std::uint8_t kBatteryCritical = 4;
constexpr std::uint8_t kBatteryCharging = 8;
constexpr std::uint8_t kBatteryNoBattery = 128;
constexpr std::uint8_t kBatteryUnknown = 255;

struct PowerStatus {
  std::uint8_t battery_flag = kBatteryUnknown;
  std::uint8_t battery_life_percent = 255;  // 255: unknown
};

struct MemoryStatus {
  std::uint64_t total = 0;
  std::uint64_t available = 0;
};

// False when the power status cannot be read.
bool GetPowerStatus(PowerStatus& out);
void GetMemoryStatus(MemoryStatus& out);
// Bytes of a device folder (empty: the main storage); false when unreadable.
bool GetDiskFreeSpace(std::u16string_view folder, std::uint64_t& free_to_caller,
                      std::uint64_t& total);

}  // namespace platform
