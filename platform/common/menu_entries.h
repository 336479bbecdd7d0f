// The entries of a popup menu, as the backends without native menus keep
// them: the seam's menu calls on a plain list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform_common {

struct MenuEntry {
  unsigned id = 0;
  std::u16string text;
  bool separator = false;
  bool checked = false;
};

void AppendMenuString(std::vector<MenuEntry>& entries, unsigned id, std::u16string_view text);
void AppendMenuSeparator(std::vector<MenuEntry>& entries);
// False when there is no entry at that position.
bool DeleteMenuAt(std::vector<MenuEntry>& entries, int position);
// The entry with that command id (separators have none); null when none.
MenuEntry* FindMenuCommand(std::vector<MenuEntry>& entries, unsigned id);

}  // namespace platform_common
