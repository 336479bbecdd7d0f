#include "platform/common/menu_entries.h"

namespace platform_common {

void AppendMenuString(std::vector<MenuEntry>& entries, unsigned id, std::u16string_view text) {
  entries.push_back({id, std::u16string(text), false, false});
}

void AppendMenuSeparator(std::vector<MenuEntry>& entries) { entries.push_back({0, u"", true, false}); }

bool DeleteMenuAt(std::vector<MenuEntry>& entries, int position) {
  if (position < 0 || position >= static_cast<int>(entries.size())) return false;
  entries.erase(entries.begin() + position);
  return true;
}

MenuEntry* FindMenuCommand(std::vector<MenuEntry>& entries, unsigned id) {
  for (MenuEntry& e : entries)
    if (!e.separator && e.id == id) return &e;
  return nullptr;
}

}  // namespace platform_common
