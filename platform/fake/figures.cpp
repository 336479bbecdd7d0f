// Power, memory and disk figures as the test sets them.
#include <map>

#include "base/text.h"
#include "platform/fake/fake.h"
#include "platform/figures.h"

namespace {

struct Disk {
  std::uint64_t free_to_caller = 0;
  std::uint64_t total = 0;
};

struct Figures {
  platform::PowerStatus power;
  bool power_fails = false;
  platform::MemoryStatus memory;
  std::map<std::u16string, Disk> disks;  // by lookup path; "" is the main storage
  int reads = 0;
};

Figures g_figures;

}  // namespace

namespace platform {

bool GetPowerStatus(PowerStatus& out) {
  ++g_figures.reads;
  if (g_figures.power_fails) return false;
  out = g_figures.power;
  return true;
}

void GetMemoryStatus(MemoryStatus& out) {
  ++g_figures.reads;
  out = g_figures.memory;
}

bool GetDiskFreeSpace(std::u16string_view folder, std::uint64_t& free_to_caller,
                      std::uint64_t& total) {
  ++g_figures.reads;
  auto it = g_figures.disks.find(fake::PathKey(folder));
  if (it == g_figures.disks.end()) return false;
  free_to_caller = it->second.free_to_caller;
  total = it->second.total;
  return true;
}

}  // namespace platform

namespace fake {

void SetPowerStatus(std::uint8_t battery_flag, std::uint8_t life_percent) {
  g_figures.power = {battery_flag, life_percent};
}
void SetPowerFails(bool fails) { g_figures.power_fails = fails; }
void SetMemoryStatus(std::uint64_t total, std::uint64_t available) {
  g_figures.memory = {total, available};
}
void SetDiskSpace(std::u16string_view folder, std::uint64_t free_to_caller, std::uint64_t total) {
  g_figures.disks[PathKey(folder)] = {free_to_caller, total};
}
void RemoveDisk(std::u16string_view folder) { g_figures.disks.erase(PathKey(folder)); }
int FigureReads() { return g_figures.reads; }

namespace detail {
void ResetFigures() { g_figures = Figures{}; }
}  // namespace detail

}  // namespace fake
