// Battery status: the device's extended power call and its desktop equivalent,
// which report the same flag bits and percentage.
#include "platform/figures.h"
#include "platform/win32/win32.h"

namespace platform {

bool GetPowerStatus(PowerStatus& out) {
#ifdef _WIN32_WCE
  SYSTEM_POWER_STATUS_EX s = {};
  if (!GetSystemPowerStatusEx(&s, TRUE)) return false;
#else
  SYSTEM_POWER_STATUS s = {};
  if (!GetSystemPowerStatus(&s)) return false;
#endif
  out.battery_flag = s.BatteryFlag;
  out.battery_life_percent = s.BatteryLifePercent;
  return true;
}

}  // namespace platform
