// The skin load: file, element pass, link icons, pictures, field pre-scan.
#pragma once

#include <string>

#include "base/types.h"

// Loads the skin named by g_host.skin_name into g_skin. A skin file that
// cannot be opened keeps the previous skin.
void LoadSkin();

void BitmapSize(BitmapHandle bitmap, int& width, int& height);
// Null when the file does not exist or cannot be decoded.
BitmapHandle LoadPicture(const std::u16string& path);
