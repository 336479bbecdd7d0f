// The skin load: file, element pass, link icons, pictures, field pre-scan.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

// Loads the skin named by g_host.skin_name into g_skin. A skin file that
// cannot be opened keeps the previous skin.
void LoadSkin();

// The file an item or action names: a full path as written; a relative name
// in the skin's folder (given with its trailing backslash), else from the
// root folder, never from the process's current folder. Empty when there is
// no such file (or the path would not fit).
std::u16string ResolveSkinFile(std::u16string_view skin_folder, std::u16string_view text);

void BitmapSize(BitmapHandle bitmap, int& width, int& height);
// Null when the file does not exist or cannot be decoded.
BitmapHandle LoadPicture(const std::u16string& path);
