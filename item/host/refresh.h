// The one-second refresh of the item.
#pragma once

#include "base/types.h"

// Formats the time, samples the state, returns idle rows to their first
// page, and repaints only when something changed (always when forced).
void RefreshItem(WindowHandle window, bool force);
