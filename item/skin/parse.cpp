#include "item/skin/parse.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "item/skin/reader.h"
#include "item/text.h"

namespace {

// Rows and pages are referred to by signed 16-bit indices and counts; a list
// that grew past this would be referred to by wrapped, negative indices.
constexpr std::size_t kMaxReferencedEntries = 32767;

std::int16_t Low16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

std::int16_t Number16(std::u16string_view value) { return Low16(ParseNumber(value)); }

// The attributes of the tag at hand, scanned once for all their lookups.
struct Attributes {
  std::vector<Attribute> list;
  std::u16string_view Get(std::u16string_view name) const { return FindAttribute(list, name); }
};

// Ids: a negative value stands for none.
std::int16_t IdOf(const Attributes& a) {
  std::int16_t id = Number16(a.Get(u"id"));
  return id < 0 ? std::int16_t{-1} : id;
}

void ApplyStyle(FontStyle& font, std::u16string_view style) {
  font.bold = ContainsNoCase(style, u"bold") ? 1 : 0;
  font.italic = ContainsNoCase(style, u"italic") ? 1 : 0;
  font.underline = ContainsNoCase(style, u"underline") ? 1 : 0;
  font.cleartype = ContainsNoCase(style, u"cleartype") ? 1 : 0;
}

// The font attributes that main and item share.
void ApplyFontAttributes(FontStyle& font, const Attributes& a) {
  if (auto v = a.Get(u"font"); !v.empty()) font.face = CutCopy(v, kPathCapacity);
  if (auto v = a.Get(u"size"); !v.empty()) font.size = Number16(v);
  if (auto v = a.Get(u"color"); !v.empty()) font.color = ParseColor(v);
  if (auto v = a.Get(u"style"); !v.empty()) ApplyStyle(font, v);
}

void ApplyMain(const Attributes& a) {
  SkinSettings& s = g_skin.settings;
  ApplyFontAttributes(s.font, a);
  if (auto v = a.Get(u"format_time"); !v.empty()) s.format_time = CutCopy(v, kShortCapacity);
  if (auto v = a.Get(u"format_date"); !v.empty()) s.format_date = CutCopy(v, kShortCapacity);
  if (auto v = a.Get(u"phone_off"); !v.empty()) s.phone_off = CutCopy(v, kPathCapacity);
}

void AddEvent(std::int16_t id, std::int16_t kind, std::u16string_view action) {
  SkinEvent& e = g_skin.events.emplace_back();
  e.id = id;
  e.kind = kind;
  e.action = CutCopy(action, kPathCapacity);
}

void AddRow(const Attributes& a, int dpi_y, const SystemTime& now) {
  Row& row = g_skin.rows.emplace_back();
  row.id = IdOf(a);
  auto height = a.Get(u"height");
  row.height = !height.empty() ? Number16(height) : Low16(LogicalToDevice(20, dpi_y));
  if (auto v = a.Get(u"onclick"); !v.empty()) AddEvent(row.id, kEventOnclick, v);
  std::int32_t returntime = Number16(a.Get(u"returntime"));
  row.returntime = returntime < 0 ? 0 : returntime;
  row.current_page = -1;  // set once all pages are known
  row.page_count = 0;
  row.last_touch = now;
}

void AddPage(const Attributes& a) {
  Page& page = g_skin.pages.emplace_back();
  page.id = IdOf(a);
  page.row = static_cast<std::int16_t>(g_skin.rows.size() - 1);
  if (auto v = a.Get(u"onclick"); !v.empty()) AddEvent(page.id, kEventOnclick, v);
  ++g_skin.rows.back().page_count;
}

std::int16_t WordCode(std::u16string_view value, const char16_t* const* words, int count,
                      std::int16_t otherwise) {
  for (int i = 0; i < count; ++i)
    if (EqualsNoCase(value, words[i])) return static_cast<std::int16_t>(i + 1);
  return otherwise;
}

void AddItem(const Tag& tag, const Attributes& a) {
  static constexpr const char16_t* kTypes[] = {u"link", u"image", u"calendar", u"meter"};
  static constexpr const char16_t* kAligns[] = {u"center", u"right", u"none"};
  static constexpr const char16_t* kValigns[] = {u"center", u"bottom", u"none"};
  Item& item = g_skin.items.emplace_back();
  item.id = IdOf(a);
  item.type = WordCode(a.Get(u"type"), kTypes, 4, kItemText);
  item.page = static_cast<std::int16_t>(g_skin.pages.size() - 1);
  item.left = Number16(a.Get(u"left"));
  item.top = Number16(a.Get(u"top"));
  item.width = Number16(a.Get(u"width"));
  item.height = Number16(a.Get(u"height"));
  item.margin_left = Number16(a.Get(u"margin-left"));
  item.margin_top = Number16(a.Get(u"margin-top"));
  item.margin_right = Number16(a.Get(u"margin-right"));
  item.margin_bottom = Number16(a.Get(u"margin-bottom"));
  if (!tag.self_closing) item.text = CutCopy(tag.content, kPathCapacity);

  CopyFontStyle(item.font, g_skin.settings.font);
  ApplyFontAttributes(item.font, a);

  auto bgcolor = a.Get(u"bgcolor");
  item.has_bgcolor = bgcolor.empty() ? 0 : 1;
  if (item.has_bgcolor) item.bgcolor = ParseColor(bgcolor);
  auto selcolor = a.Get(u"selcolor");
  item.has_selcolor = selcolor.empty() ? 0 : 1;
  if (item.has_selcolor) item.selcolor = ParseColor(selcolor);

  item.align = WordCode(a.Get(u"align"), kAligns, 3, 0);
  auto valign = a.Get(u"valign");
  item.valign = valign.empty() && item.type == kItemMeter ? std::int16_t{3}
                                                          : WordCode(valign, kValigns, 3, 0);
  if (auto v = a.Get(u"onclick"); !v.empty()) AddEvent(item.id, kEventOnclick, v);
  item.visible = EqualsNoCase(a.Get(u"visible"), u"0") ? 0 : 1;

  if (item.type == kItemCalendar) {
    auto v = a.Get(u"color_today");
    item.color_today = ParseColor(v.empty() ? u"#FF0000" : v);
    v = a.Get(u"color_weekend");
    item.color_weekend = ParseColor(v.empty() ? u"#9999FF" : v);
    v = a.Get(u"color_other");
    item.color_other = ParseColor(v.empty() ? u"#999999" : v);
    v = a.Get(u"week_start");
    item.week_start = v.empty() ? 1 : Number16(v);
    v = a.Get(u"weeks");
    item.weeks = v.empty() ? 6 : Number16(v);
  }
  if (item.type == kItemLink) {
    // The one keyword whose letter case counts.
    item.large_icon = a.Get(u"icon") == u"small" ? 0 : 1;
    AddEvent(item.id, kEventOnclick, item.text);
  }
}

}  // namespace

int LogicalToDevice(int n, int dpi_y) {
  std::int64_t v = std::int64_t{n} * dpi_y / 96;
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

void CopyFontStyle(FontStyle& to, const FontStyle& from) { to = from; }

void ParseSkinText(std::u16string_view skin_text, int dpi_y, const SystemTime& now) {
  int main_count = 0;
  bool in_row = false;
  bool in_page = false;
  bool in_event = false;
  std::int16_t event_kind = kEventNone;

  Tag tag;
  Attributes a;  // reused from tag to tag
  for (std::size_t pos = 0; NextTag(skin_text, pos, tag); pos = tag.next) {
    const std::u16string_view name = TagName(tag.text);
    const bool is_main = EqualsNoCase(name, u"main");
    if (is_main || main_count == 1) ScanAttributes(tag.text, a.list);
    if (is_main) {
      ApplyMain(a);
      ++main_count;
      continue;
    }
    if (EqualsNoCase(name, u"/main")) {
      ++main_count;
      continue;
    }
    if (main_count != 1) continue;

    if (!in_row) {
      if (EqualsNoCase(name, u"row") && g_skin.rows.size() < kMaxReferencedEntries) {
        AddRow(a, dpi_y, now);
        in_row = true;
      }
    } else if (EqualsNoCase(name, u"/row")) {
      in_row = false;
    } else if (!in_page) {
      if (EqualsNoCase(name, u"page") && g_skin.pages.size() < kMaxReferencedEntries) {
        AddPage(a);
        in_page = true;
      }
    } else if (EqualsNoCase(name, u"/page")) {
      in_page = false;
    } else if (EqualsNoCase(name, u"item")) {
      AddItem(tag, a);
    }

    if (!in_event) {
      if (EqualsNoCase(name, u"event")) {
        int kind = EventKindOfWord(a.Get(u"type"));
        if (kind >= 0) event_kind = static_cast<std::int16_t>(kind);
        in_event = true;
      }
    } else if (EqualsNoCase(name, u"/event")) {
      in_event = false;
    } else if (EqualsNoCase(name, u"item")) {
      AddEvent(IdOf(a), event_kind, tag.content);
    }
  }

  // Pages are grouped by row, so each row's first page is the first one met.
  for (std::size_t i = 0; i < g_skin.pages.size(); ++i) {
    Row& row = g_skin.rows[static_cast<std::size_t>(g_skin.pages[i].row)];
    if (row.current_page < 0) row.current_page = static_cast<std::int16_t>(i);
  }
}
