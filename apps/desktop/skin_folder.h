// A skin folder given by its path, reached as the item reaches every skin: by
// name under an item folder's skins/.
#pragma once

#include <filesystem>
#include <string>

// True when SKIN names a skin rather than a path: no '/', and not "." or "..".
bool IsPlainSkinName(const std::string& skin);

struct ReachedSkin {
  std::string name;            // the folder's name under the item folder's skins/
  std::string private_folder;  // made for a folder outside any skins/; empty otherwise
};

// Points the item folder at the skins/ that holds `folder` (an absolute path
// of a skin folder), or, for a folder outside any skins/, at a private item
// folder whose skins/ links it and the item folder's other skins (so that
// the skin menu keeps them). False with a message for the user.
bool ReachSkinFolder(const std::filesystem::path& folder, ReachedSkin& out, std::string& error);

// Removes the private item folder, if one was made; the skins its links
// point to stay.
void RemovePrivateItemFolder(ReachedSkin& skin);
