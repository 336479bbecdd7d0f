// The two packages that the tessel2 command builds: the item with its setup
// library and the shipped skins, and one skin on its own.
#pragma once

#include <string>

#include "tools/pack/pack.h"

namespace pack {

// Pocket PC 2003 is Windows CE 4.20; the last Windows Mobile with the Today
// screen, 6.5, is 5.2.
constexpr std::uint32_t kMinCeMajor = 4, kMinCeMinor = 20;
constexpr std::uint32_t kMaxCeMajor = 5, kMaxCeMinor = 2;

inline constexpr const char* kAppName = "Tessel2";
inline constexpr const char* kProvider = "Orvik";
// %CE1% is \Program Files.
inline constexpr const char* kInstallDir = "%CE1%\\Tessel2";
inline constexpr const char* kTodayItemKey = "Software\\Microsoft\\Today\\Items\\Tessel";

// tessel2.dll and tesselsetup.dll from `libraries`, the skin folders of
// `skins`; false with a message for a missing or unusable library, libraries
// of two machines, or a skins folder that cannot be packed.
bool BuildItemPackage(const std::string& libraries, const std::string& skins, Package& out,
                      std::string& error);

// The folder `skin` (its name is the skin's) into the item's skins folder.
bool BuildSkinPackage(const std::string& skin, Package& out, std::string& error);

}  // namespace pack
