// Shell services: launching, the system icon lists, picture files.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace platform {

// Opens a file with its type's default application; never through a shell
// and never waiting. False when nothing could be started.
bool OpenWithDefaultApp(std::u16string_view path);

enum class IconSize { large, small };

// Index of the file's icon in both system icon lists; -1 on failure.
int FileIconIndex(std::u16string_view path);
// The system icon sizes in pixels.
int IconWidth(IconSize size);
int IconHeight(IconSize size);

// Decodes a picture file (BMP, GIF, JPEG, PNG at least); null when it cannot.
BitmapHandle LoadImageFile(std::u16string_view path);
void GetBitmapSize(BitmapHandle bitmap, int& width, int& height);
void ReleaseBitmap(BitmapHandle bitmap);

}  // namespace platform
