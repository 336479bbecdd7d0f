// Files and folders, by device path (backslashes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// 1 when the path names a file that opens for reading; a folder is not one.
bool FileOpensForReading(std::u16string_view path);

// Full path of the item's library file; its folder holds skins\.
std::u16string ModuleFileName();

struct FolderEntry {
  std::u16string name;
  bool directory = false;
  bool hidden = false;
};
// The entries of a folder, in the platform's enumeration order (no "." or
// ".."); empty when it cannot be read.
std::vector<FolderEntry> ListFolder(std::u16string_view folder);

// The whole file as bytes, at most max_bytes; false when it cannot be read
// or is larger.
bool ReadFileBytes(std::u16string_view path, std::string& out, std::size_t max_bytes);

}  // namespace platform
