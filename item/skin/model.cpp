#include "item/skin/model.h"

#include "base/text.h"
#include "item/skin/vocabulary.h"

Skin g_skin;

const char16_t* EventKindWord(int kind) {
  return kind >= 0 && kind < kEventKindCount ? EventTypes()[kind].word.data() : u"";
}

int EventKindOfWord(std::u16string_view word) {
  for (const EventTypeInfo& e : EventTypes())
    if (EqualsNoCase(word, e.word)) return e.kind;
  return -1;
}

SkinSettings DefaultSkinSettings() {
  SkinSettings s;
  s.font.face = u"Tahoma";
  s.font.size = 8;
  s.font.color = 0x00FFFFFF;
  s.font.cleartype = 1;
  s.format_time = u"HH:mm";
  s.format_date = u"dd.MM.yyyy";
  return s;
}

int CountRowPages(int row) {
  int n = 0;
  for (const Page& p : g_skin.pages)
    if (p.row == row) ++n;
  return n;
}

int FirstRowPage(int row) {
  for (std::size_t i = 0; i < g_skin.pages.size(); ++i)
    if (g_skin.pages[i].row == row) return static_cast<int>(i);
  return -1;
}

int NextRowPage(int row, int current) {
  if (CountRowPages(row) <= 1) return current;
  const int last = static_cast<int>(g_skin.pages.size()) - 1;
  int p = current;
  do {
    p = (p + 1 > last || p + 1 < 0) ? 0 : p + 1;  // an index outside the list restarts it
  } while (g_skin.pages[p].row != row);
  return p;
}

int PreviousRowPage(int row, int current) {
  if (CountRowPages(row) <= 1) return current;
  const int last = static_cast<int>(g_skin.pages.size()) - 1;
  int p = current;
  do {
    p = (p - 1 < 0 || p - 1 > last) ? last : p - 1;
  } while (g_skin.pages[p].row != row);
  return p;
}
