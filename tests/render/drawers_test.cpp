// The item drawers on the recording backend: fonts, text flags, pictures,
// icons, meters and the calendar.
#include "item/render/drawers.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "platform/clock.h"
#include "render_fixture.h"

using DrawersTest = RenderTest;
using fake::DrawKind;

TEST_F(DrawersTest, StyleFont) {
  FontStyle style;
  style.face = u"Tahoma";
  style.size = 10;
  style.bold = 1;
  style.cleartype = 1;
  platform::FontDesc d = StyleFontDesc(style, 96);
  EXPECT_EQ(d.height, -13);
  EXPECT_EQ(d.weight, 700);
  EXPECT_EQ(d.quality, 5);
  EXPECT_FALSE(d.italic);
  EXPECT_FALSE(d.underline);
  EXPECT_EQ(StyleFontDesc(style, 192).height, -26);

  style = FontStyle{};
  style.size = 8;
  style.italic = 1;
  style.underline = 1;
  style.face = std::u16string(40, u'x');
  d = StyleFontDesc(style, 96);
  EXPECT_EQ(d.height, -10);
  EXPECT_EQ(d.weight, 400);
  EXPECT_EQ(d.quality, 0);
  EXPECT_EQ(d.face, std::u16string(31, u'x'));
  // A skin that asks for italic or underlined text gets it.
  EXPECT_TRUE(d.italic);
  EXPECT_TRUE(d.underline);
}

TEST_F(DrawersTest, EmptyTextDrawsItsBackgroundOnly) {
  AddRow(40);
  AddPage();
  WithColor(AddItem(kItemText, 0, 0, 50, 20), 0x11);
  AddItem(kItemText, 0, 20, 50, 20);
  PaintRows(canvas_, kWidth);
  ASSERT_EQ(fake::DrawCalls().size(), 1u);
  EXPECT_EQ(fake::DrawCalls()[0].kind, DrawKind::fill);
  EXPECT_EQ(fake::FontsCreated().size(), 2u);
  EXPECT_EQ(fake::LiveFonts(), 0);
}

TEST_F(DrawersTest, TextFlagsFollowAlignment) {
  AddRow(40);
  AddPage();
  struct Case {
    int align, valign;
    unsigned flags;
  } cases[] = {
      {0, 0, 0x100}, {3, 3, 0x100}, {1, 0, 0x101}, {2, 0, 0x102},
      {0, 1, 0x104}, {0, 2, 0x108}, {1, 1, 0x105}, {2, 2, 0x10A},
  };
  for (const Case& c : cases) {
    g_skin.items.clear();
    Item& item = AddItem(kItemText, 10, 5, 100, 20);
    item.align = static_cast<std::int16_t>(c.align);
    item.valign = static_cast<std::int16_t>(c.valign);
    item.margin_left = 3;
    item.text = u"[time]";
    item.display_text = u"21:05";
    item.font.color = 0x123456;
    fake::ClearDrawCalls();
    PaintRows(canvas_, kWidth);
    const auto texts = Calls(DrawKind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].flags, c.flags) << c.align << "/" << c.valign;
    EXPECT_EQ(texts[0].text, u"21:05");  // the expanded text, not the template
    EXPECT_EQ(texts[0].rect, (Rect{13, 5, 110, 25}));
    EXPECT_EQ(texts[0].color, 0x123456u);
    EXPECT_EQ(texts[0].font.height, -10);
  }
  EXPECT_EQ(fake::LiveFonts(), 0);
}

TEST_F(DrawersTest, TemplateThatExpandsToNothingStillDraws) {
  AddRow(40);
  AddPage();
  Item& item = AddItem(kItemText, 0, 0, 50, 20);
  item.text = u"[alarm]";
  item.display_text = u"";
  PaintRows(canvas_, kWidth);
  ASSERT_EQ(Calls(DrawKind::text).size(), 1u);
  EXPECT_EQ(Calls(DrawKind::text)[0].text, u"");
}

// The canvas's text call does the prefix processing, as the device's does;
// the drawer hands it the text as expanded and never asks for none.
TEST_F(DrawersTest, AmpersandsReachTheCanvasAsWritten) {
  constexpr unsigned kNoPrefix = 0x800;
  AddRow(40);
  AddPage();
  Item& item = AddItem(kItemText, 0, 0, 50, 20);
  item.text = u"R&&D &x&";
  item.display_text = u"R&&D &x&";
  PaintRows(canvas_, kWidth);
  const auto texts = Calls(DrawKind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, u"R&&D &x&");
  EXPECT_EQ(texts[0].flags & kNoPrefix, 0u);
}

TEST_F(DrawersTest, ImageIsKeyedByItsTopLeftPixel) {
  constexpr ColorRef kMagenta = 0xFF00FF;
  PlatformBitmap bitmap{48, 48, u"a.png", std::vector<ColorRef>(48 * 48, 0x00FF00)};
  bitmap.pixels[0] = kMagenta;
  g_skin.pictures.push_back(Picture{u"a.png", 48, 48, &bitmap});
  g_skin.pictures.push_back(Picture{u"broken.png", 0, 0, nullptr});
  AddRow(60);
  AddPage();
  Item& centred = AddItem(kItemImage, 20, 10, 32, 32);
  centred.align = 1;
  centred.valign = 1;
  centred.picture_index = 0;
  centred.has_selcolor = 1;
  centred.selcolor = 0x22;
  centred.pressed = 1;
  WithColor(AddItem(kItemImage, 100, 0, 20, 20), 0x11).picture_index = 1;  // not decoded
  WithColor(AddItem(kItemImage, 140, 0, 20, 20), 0x33).picture_index = -1;  // not found
  PaintRows(canvas_, kWidth);
  const auto& calls = fake::DrawCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].color, 0x33u);
  EXPECT_EQ(calls[1].color, 0x11u);
  EXPECT_EQ(calls[2].kind, DrawKind::fill);  // the highlight behind the picture
  EXPECT_EQ(calls[2].color, 0x22u);
  EXPECT_EQ(calls[3].kind, DrawKind::bitmap);
  EXPECT_EQ(calls[3].bitmap, &bitmap);
  EXPECT_EQ(calls[3].color, kMagenta);
  EXPECT_EQ(calls[3].rect, (Rect{12, 2, 60, 50}));  // 8 pixels left of and above the box, full size
}

TEST_F(DrawersTest, LinkIconSizeAndPlacement) {
  fake::SetIconSizes(32, 32, 16, 16);
  AddRow(60);
  AddPage();
  Item& small = AddItem(kItemLink, 10, 0, 32, 32);
  small.large_icon = 0;
  small.align = 2;
  small.valign = 1;
  small.icon_index = 4;
  Item& large = AddItem(kItemLink, 100, 5, 40, 40);
  large.align = 1;
  large.valign = 2;
  large.icon_index = 9;
  WithColor(AddItem(kItemLink, 150, 0, 32, 32), 0x11).icon_index = -1;  // target not found
  PaintRows(canvas_, kWidth);
  const auto& calls = fake::DrawCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, DrawKind::fill);
  EXPECT_EQ(calls[1].icon_size, platform::IconSize::large);
  EXPECT_EQ(calls[1].icon_index, 9);
  EXPECT_EQ(calls[1].rect, (Rect{104, 13, 136, 45}));
  EXPECT_EQ(calls[2].icon_size, platform::IconSize::small);
  EXPECT_EQ(calls[2].icon_index, 4);
  EXPECT_EQ(calls[2].rect, (Rect{26, 8, 42, 24}));
}

TEST_F(DrawersTest, MeterReadsTheLeadingNumber) {
  AddRow(60);
  AddPage();
  struct Case {
    const char16_t* text;
    int right;
  } cases[] = {{u"85%", 85}, {u" -3", -3}, {u"+40 left", 40}, {u"full", 0}, {u"", 0}};
  for (const Case& c : cases) {
    g_skin.items.clear();
    Item& meter = WithColor(AddItem(kItemMeter, 0, 0, 100, 10), 0x11);
    meter.valign = 3;
    meter.display_text = c.text;
    meter.font.color = 0x00AA00;
    fake::ClearDrawCalls();
    PaintRows(canvas_, kWidth);
    const auto fills = Calls(DrawKind::fill);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect, (Rect{0, 0, 100, 10}));  // the whole box, margins or not
    EXPECT_EQ(fills[1].color, 0x00AA00u);
    EXPECT_EQ(fills[1].rect, (Rect{0, 0, c.right, 10}));
  }
}

class CalendarTest : public RenderTest {
 protected:
  // A calendar filling a 150 x 60 content box at (5, 0) of a single row.
  Item& AddCalendar(int weeks) {
    AddRow(60);
    AddPage();
    Item& cal = AddItem(kItemCalendar, 0, 0, 160, 60);
    cal.margin_left = 5;
    cal.margin_right = 5;
    cal.weeks = weeks;
    cal.font.size = 8;
    cal.font.color = 0xFFFFFF;
    return cal;
  }
  // The text calls, by weekday column and shown week row.
  static fake::DrawCall Cell(const std::vector<fake::DrawCall>& texts, int shown_weeks, int column, int row) {
    return texts[column * shown_weeks + row];
  }
};

TEST_F(CalendarTest, SixWeeksWithTheirColours) {
  fake::SetLocalTime(fake::MakeTime(2024, 3, 17, 9, 0));  // a Sunday
  BuildMonthGrid();
  AddCalendar(6);
  PaintRows(canvas_, kWidth);
  const auto texts = Calls(DrawKind::text);
  ASSERT_EQ(texts.size(), 42u);
  // March 2024 starts on a Friday: the grid starts on Monday 26 February.
  const auto first = Cell(texts, 6, 0, 0);
  EXPECT_EQ(first.text, u"26");
  EXPECT_EQ(first.color, 0x999999u);
  EXPECT_EQ(first.flags, 0x126u);
  // 150 / 7 = 21 pixel columns; "00" is 10 wide at this em: boxes start at
  // 5 + 21d + 5 and are 10 pixels wide; rows are 60 / 6 = 10 high.
  EXPECT_EQ(first.rect, (Rect{10, 0, 20, 10}));
  EXPECT_EQ(Cell(texts, 6, 6, 5).rect, (Rect{136, 50, 146, 60}));
  const auto today = Cell(texts, 6, 6, 2);
  EXPECT_EQ(today.text, u"17");
  EXPECT_EQ(today.color, 0x0000FFu);
  EXPECT_EQ(today.font.weight, 700);
  EXPECT_EQ(today.rect.right, Cell(texts, 6, 6, 1).rect.right);  // same right edge as its neighbours
  EXPECT_EQ(Cell(texts, 6, 5, 2).color, 0xFF9999u);  // Saturday 16
  EXPECT_EQ(Cell(texts, 6, 5, 2).font.weight, 400);
  EXPECT_EQ(Cell(texts, 6, 2, 2).color, 0xFFFFFFu);  // Wednesday 13
  EXPECT_EQ(Cell(texts, 6, 5, 5).text, u"6");        // Saturday 6 April
  EXPECT_EQ(Cell(texts, 6, 5, 5).color, 0x999999u);
  EXPECT_EQ(fake::LiveFonts(), 0);
  EXPECT_EQ(fake::FontsCreated().size(), 2u);
}

TEST_F(CalendarTest, ThreeWeeksFollowToday) {
  struct Case {
    int day;
    const char16_t* first_monday;
  } cases[] = {
      {31, u"11"},  // the last week of March 2024: the two before it and that week
      {2, u"26"},   // the first week: it and the two after
      {13, u"4"},   // the week before, today's, the week after
  };
  for (const Case& c : cases) {
    fake::SetLocalTime(fake::MakeTime(2024, 3, c.day, 9, 0));
    BuildMonthGrid();
    g_skin = Skin{};
    AddCalendar(3);
    fake::ClearDrawCalls();
    PaintRows(canvas_, kWidth);
    const auto texts = Calls(DrawKind::text);
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(Cell(texts, 3, 0, 0).text, c.first_monday) << "day " << c.day;
    EXPECT_EQ(Cell(texts, 3, 0, 1).rect.top, 20);  // 60 / 3
  }
}

TEST_F(CalendarTest, OneWeekShowsTodaysWeek) {
  fake::SetLocalTime(fake::MakeTime(2024, 3, 13, 9, 0));
  BuildMonthGrid();
  AddCalendar(1);
  PaintRows(canvas_, kWidth);
  const auto texts = Calls(DrawKind::text);
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0].text, u"11");
  EXPECT_EQ(texts[6].text, u"17");
  EXPECT_EQ(texts[0].rect.bottom, 60);
}

TEST_F(CalendarTest, BeforeTheFirstBuildEveryNumberIsZero) {
  AddCalendar(3);
  PaintRows(canvas_, kWidth);
  const auto texts = Calls(DrawKind::text);
  ASSERT_EQ(texts.size(), 21u);
  for (const auto& t : texts) {
    EXPECT_EQ(t.text, u"0");
    EXPECT_EQ(t.color, 0x999999u);
  }
}
