// Global records of the item window and the host helpers: the item's folder,
// file tests and the registry string value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.h"
#include "platform/registry.h"

struct HostState {
  WindowHandle item_window = nullptr;
  void* module_handle = nullptr;  // the library's instance; unused off the device
  MenuHandle skin_menu = nullptr;
  ColorRef highlight_color = 0;
  std::int32_t selected = 0;
  void* large_image_list = nullptr;  // shell-owned; never destroyed
  void* small_image_list = nullptr;
  std::u16string skin_name = u"default";  // at most 259 characters
};

struct TouchState {
  std::int32_t touch_down = 0;
  std::int32_t moved = 0;
  std::int32_t start_x = 0;
  std::int32_t start_y = 0;
  std::int32_t current_x = 0;
  std::int32_t current_y = 0;
  std::int32_t touch_row = -1;
};

extern HostState g_host;
extern TouchState g_touch;
extern std::u16string g_last_time_text;  // at most 99 characters

// The library's folder, ending with a backslash (or the platform's separator).
std::u16string ModuleFolder();
// 1 when the path names a file that opens for reading.
bool FileExists(std::u16string_view path);
// 0 when the key does not open (out untouched); 1 otherwise, with the value or
// the empty text when the value cannot be read.
bool ReadRegistryString(std::u16string& out, platform::RegRoot root, std::u16string_view subkey,
                        std::u16string_view name);
void WriteRegistryString(platform::RegRoot root, std::u16string_view subkey, std::u16string_view name,
                         std::u16string_view text);

// Where the item keeps its skin choice.
inline constexpr std::u16string_view kSettingsKey = u"Software\\Orvik\\Tessel2";
