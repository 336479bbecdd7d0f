// The item's globals back at their start, as a freshly loaded library has
// them. The skin's bitmaps are not released: callers on a backend that made
// them do that first.
#pragma once

#include "item/host/host.h"
#include "item/host/month_grid.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"

inline void ResetItemGlobals() {
  g_skin = Skin{};
  g_host = HostState{};
  g_touch = TouchState{};
  g_last_time_text.clear();
  g_device = DeviceState{};
  g_month_grid = MonthGrid{};
}
