// The skin that `tessel2 run SKIN` starts with: a name under the item
// folder's skins/, or a path to a skin folder or to its skin.xml.
#pragma once

#include <string>

struct StartSkin {
  std::string name;            // the folder name under the item folder's skins/
  std::string private_folder;  // made for a skin folder outside any skins/; removed at the end
};

// Finds SKIN and points the item folder at the skins/ that holds it. A plain
// name needs no folder yet: a skin that cannot be read is shown as such.
// A folder outside any skins/ is reached through a private item folder that
// also links the item folder's other skins, so that the skin menu keeps
// them. False with a message for the user when a path names no skin folder.
bool FindStartSkin(const std::string& skin, StartSkin& out, std::string& error);

// Removes the private item folder, if one was made.
void RemoveStartSkinFolder(StartSkin& skin);
