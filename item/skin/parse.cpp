#include "item/skin/parse.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "item/skin/reader.h"
#include "base/text.h"

namespace {

// Rows and pages are referred to by signed 16-bit indices and counts; a list
// that grew past this would be referred to by wrapped, negative indices.
constexpr std::size_t kMaxReferencedEntries = 32767;

std::int16_t Low16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

std::int16_t Number16(std::u16string_view value) { return Low16(ParseNumber(value)); }

// The element names the pass acts on, found once per tag.
enum TagKind { kTagOther, kTagMain, kTagEndMain, kTagRow, kTagEndRow, kTagPage, kTagEndPage,
               kTagItem, kTagEvent, kTagEndEvent };

TagKind KindOfTag(std::u16string_view name) {
  static constexpr struct {
    std::u16string_view name;
    TagKind kind;
  } kTags[] = {{u"main", kTagMain}, {u"/main", kTagEndMain}, {u"row", kTagRow},
               {u"/row", kTagEndRow}, {u"page", kTagPage}, {u"/page", kTagEndPage},
               {u"item", kTagItem}, {u"event", kTagEvent}, {u"/event", kTagEndEvent}};
  for (const auto& t : kTags)
    if (t.name.size() == name.size() && EqualsNoCase(name, t.name)) return t.kind;
  return kTagOther;
}

// The attribute names the element pass reads, shortest first.
enum AttributeName {
  kId, kTop, kFont, kIcon, kLeft, kSize,
  kType, kAlign, kColor, kStyle, kWeeks, kWidth,
  kHeight, kValign, kBgcolor, kOnclick, kVisible, kSelcolor,
  kPhoneOff, kMarginTop, kReturntime, kWeekStart, kColorOther, kColorToday,
  kFormatDate, kFormatTime, kMarginLeft, kMarginRight, kColorWeekend, kMarginBottom,
  kAttributeNameCount
};
constexpr std::u16string_view kAttributeNames[kAttributeNameCount] = {
    u"id", u"top", u"font", u"icon", u"left", u"size",
    u"type", u"align", u"color", u"style", u"weeks", u"width",
    u"height", u"valign", u"bgcolor", u"onclick", u"visible", u"selcolor",
    u"phone_off", u"margin-top", u"returntime", u"week_start", u"color_other", u"color_today",
    u"format_date", u"format_time", u"margin-left", u"margin-right", u"color_weekend", u"margin-bottom"};

// The attributes of the tag at hand, sorted once into the names above: each
// lookup is then one index instead of a scan of the tag's attributes. As
// with FindAttribute, the first attribute of a name is the one that counts.
struct Attributes {
  std::vector<Attribute> list;
  std::u16string_view values[kAttributeNameCount];

  void Scan(std::u16string_view tag_text) {
    ScanAttributes(tag_text, list);
    bool seen[kAttributeNameCount] = {};
    for (auto& v : values) v = {};
    for (const Attribute& a : list) {
      for (int k = 0; k < kAttributeNameCount; ++k) {
        if (kAttributeNames[k].size() > a.name.size()) break;
        if (kAttributeNames[k].size() != a.name.size() || !EqualsNoCase(a.name, kAttributeNames[k]))
          continue;
        if (!seen[k]) values[k] = a.value;
        seen[k] = true;
        break;
      }
    }
  }
  std::u16string_view Get(AttributeName name) const { return values[name]; }
};

// Ids: a negative value stands for none.
std::int16_t IdOf(const Attributes& a) {
  std::int16_t id = Number16(a.Get(kId));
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
  if (auto v = a.Get(kFont); !v.empty()) font.face = CutCopy(v, kPathCapacity);
  if (auto v = a.Get(kSize); !v.empty()) font.size = Number16(v);
  if (auto v = a.Get(kColor); !v.empty()) font.color = ParseColor(v);
  if (auto v = a.Get(kStyle); !v.empty()) ApplyStyle(font, v);
}

void ApplyMain(const Attributes& a) {
  SkinSettings& s = g_skin.settings;
  ApplyFontAttributes(s.font, a);
  if (auto v = a.Get(kFormatTime); !v.empty()) s.format_time = CutCopy(v, kShortCapacity);
  if (auto v = a.Get(kFormatDate); !v.empty()) s.format_date = CutCopy(v, kShortCapacity);
  if (auto v = a.Get(kPhoneOff); !v.empty()) s.phone_off = CutCopy(v, kPathCapacity);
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
  auto height = a.Get(kHeight);
  row.height = !height.empty() ? Number16(height) : Low16(LogicalToDevice(20, dpi_y));
  if (auto v = a.Get(kOnclick); !v.empty()) AddEvent(row.id, kEventOnclick, v);
  std::int32_t returntime = Number16(a.Get(kReturntime));
  row.returntime = returntime < 0 ? 0 : returntime;
  row.current_page = -1;  // set once all pages are known
  row.page_count = 0;
  row.last_touch = now;
}

void AddPage(const Attributes& a) {
  Page& page = g_skin.pages.emplace_back();
  page.id = IdOf(a);
  page.row = static_cast<std::int16_t>(g_skin.rows.size() - 1);
  if (auto v = a.Get(kOnclick); !v.empty()) AddEvent(page.id, kEventOnclick, v);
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
  item.type = WordCode(a.Get(kType), kTypes, 4, kItemText);
  item.page = static_cast<std::int16_t>(g_skin.pages.size() - 1);
  item.left = Number16(a.Get(kLeft));
  item.top = Number16(a.Get(kTop));
  item.width = Number16(a.Get(kWidth));
  item.height = Number16(a.Get(kHeight));
  item.margin_left = Number16(a.Get(kMarginLeft));
  item.margin_top = Number16(a.Get(kMarginTop));
  item.margin_right = Number16(a.Get(kMarginRight));
  item.margin_bottom = Number16(a.Get(kMarginBottom));
  if (!tag.self_closing) item.text = CutCopy(tag.content, kPathCapacity);

  CopyFontStyle(item.font, g_skin.settings.font);
  ApplyFontAttributes(item.font, a);

  auto bgcolor = a.Get(kBgcolor);
  item.has_bgcolor = bgcolor.empty() ? 0 : 1;
  if (item.has_bgcolor) item.bgcolor = ParseColor(bgcolor);
  auto selcolor = a.Get(kSelcolor);
  item.has_selcolor = selcolor.empty() ? 0 : 1;
  if (item.has_selcolor) item.selcolor = ParseColor(selcolor);

  item.align = WordCode(a.Get(kAlign), kAligns, 3, 0);
  auto valign = a.Get(kValign);
  item.valign = valign.empty() && item.type == kItemMeter ? std::int16_t{3}
                                                          : WordCode(valign, kValigns, 3, 0);
  if (auto v = a.Get(kOnclick); !v.empty()) AddEvent(item.id, kEventOnclick, v);
  item.visible = EqualsNoCase(a.Get(kVisible), u"0") ? 0 : 1;

  if (item.type == kItemCalendar) {
    auto v = a.Get(kColorToday);
    item.color_today = ParseColor(v.empty() ? u"#FF0000" : v);
    v = a.Get(kColorWeekend);
    item.color_weekend = ParseColor(v.empty() ? u"#9999FF" : v);
    v = a.Get(kColorOther);
    item.color_other = ParseColor(v.empty() ? u"#999999" : v);
    v = a.Get(kWeekStart);
    item.week_start = v.empty() ? 1 : Number16(v);
    v = a.Get(kWeeks);
    item.weeks = v.empty() ? 6 : Number16(v);
  }
  if (item.type == kItemLink) {
    // The one keyword whose letter case counts.
    item.large_icon = a.Get(kIcon) == u"small" ? 0 : 1;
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
    const TagKind kind = KindOfTag(TagName(tag.text));
    const bool is_main = kind == kTagMain;
    if (is_main || main_count == 1) a.Scan(tag.text);
    if (is_main) {
      ApplyMain(a);
      ++main_count;
      continue;
    }
    if (kind == kTagEndMain) {
      ++main_count;
      continue;
    }
    if (main_count != 1) continue;

    if (!in_row) {
      if (kind == kTagRow && g_skin.rows.size() < kMaxReferencedEntries) {
        AddRow(a, dpi_y, now);
        in_row = true;
      }
    } else if (kind == kTagEndRow) {
      in_row = false;
    } else if (!in_page) {
      if (kind == kTagPage && g_skin.pages.size() < kMaxReferencedEntries) {
        AddPage(a);
        in_page = true;
      }
    } else if (kind == kTagEndPage) {
      in_page = false;
    } else if (kind == kTagItem) {
      AddItem(tag, a);
    }

    if (!in_event) {
      if (kind == kTagEvent) {
        int event = EventKindOfWord(a.Get(kType));
        if (event >= 0) event_kind = static_cast<std::int16_t>(event);
        in_event = true;
      }
    } else if (kind == kTagEndEvent) {
      in_event = false;
    } else if (kind == kTagItem) {
      AddEvent(IdOf(a), event_kind, tag.content);
    }
  }

  // Pages are grouped by row, so each row's first page is the first one met.
  for (std::size_t i = 0; i < g_skin.pages.size(); ++i) {
    Row& row = g_skin.rows[static_cast<std::size_t>(g_skin.pages[i].row)];
    if (row.current_page < 0) row.current_page = static_cast<std::int16_t>(i);
  }
}
