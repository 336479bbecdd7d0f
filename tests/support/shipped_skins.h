// The Linux backend made steady for a run over the shipped skins: its local
// time frozen, the source tree as the item folder and, when one is named, a
// registry file of fixed figures.
#pragma once

#include <string>

#include "base/types.h"
#include "base/time.h"
#include "platform/linux/linux.h"

// Wednesday 13 March 2024, 09:41: the moment the skins' pictures show.
inline SystemTime ShippedSkinsTime() { return base::MakeSystemTime(2024, 3, 13, 9, 41); }

inline void UseShippedSkinsAt(const SystemTime& now, const std::string& registry_file = {}) {
  linux_backend::SetClockStart(now, false);
  if (!registry_file.empty()) linux_backend::SetRegistryFile(registry_file);
  linux_backend::SetItemFolder(TESSEL_SOURCE_ROOT);
}
