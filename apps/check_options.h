// The checker's options as the commands and the emulator run it here, so
// that `check`, `pack-skin` and the emulator's panel report the same.
#pragma once

#include <string_view>

#include "apps/desktop/item_options.h"
#include "tools/check/check.h"

// Whether the font matching that draws the item's text knows the face by name.
bool FaceInstalled(std::u16string_view face);

// For a skin shown on `screen`: its size and resolution, and the fonts here.
check::CheckOptions CheckOptionsOn(const ItemScreen& screen);
