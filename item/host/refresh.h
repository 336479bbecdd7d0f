// The one-second refresh of the item.
#pragma once

#include "base/types.h"

// The refresh timer of the item window.
constexpr unsigned kRefreshTimerId = 1;
constexpr unsigned kRefreshMilliseconds = 1000;

// Formats the time, samples the state, returns idle rows to their first
// page, and repaints only when something changed (always when forced).
void RefreshItem(WindowHandle window, bool force);
