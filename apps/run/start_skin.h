// The skin that `tessel2 run SKIN` starts with: a name under the item
// folder's skins/, or a path to a skin folder or to its skin.xml.
#pragma once

#include <string>

#include "apps/desktop/skin_folder.h"

// The folder name under the item folder's skins/, and the private item folder
// made for a skin folder outside any skins/ (removed at the end).
using StartSkin = ReachedSkin;

// Finds SKIN and points the item folder at the skins/ that holds it. A plain
// name needs no folder yet: a skin that cannot be read is shown as such.
// A folder outside any skins/ is reached through a private item folder that
// also links the item folder's other skins, so that the skin menu keeps
// them. False with a message for the user when a path names no skin folder.
bool FindStartSkin(const std::string& skin, StartSkin& out, std::string& error);
// RemovePrivateItemFolder removes the private item folder at the end.
