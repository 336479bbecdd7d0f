// The paint driver on the recording backend: which items are drawn, in
// which order, where a dragged row's pages go, and the shared background.
#include "item/host/touch.h"
#include "item/render/drawers.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "render_fixture.h"

using PaintTest = RenderTest;
using fake::DrawKind;

namespace {

std::vector<ColorRef> FillColors() {
  std::vector<ColorRef> out;
  for (const auto& c : fake::DrawCalls())
    if (c.kind == DrawKind::fill) out.push_back(c.color);
  return out;
}

}  // namespace

TEST_F(PaintTest, ItemsOfThePageAreDrawnLastWrittenFirst) {
  AddRow(40);
  AddPage();
  WithColor(AddItem(kItemText, 0, 0, 50, 30), 0x01);
  WithColor(AddItem(kItemText, 20, 10, 60, 30), 0x02);
  WithColor(AddItem(kItemText, 0, 0, 10, 10), 0x03).visible = 0;
  AddPage();  // a second page of the row, not shown
  WithColor(AddItem(kItemText, 0, 0, 10, 10), 0x04);
  AddRow(20);
  AddPage();
  WithColor(AddItem(kItemMeter, 0, 5, 10, 10), 0x05).valign = 3;
  PaintRows(canvas_, kWidth);
  // The first item written lies on top; the meter also fills its bar.
  EXPECT_EQ(FillColors(), (std::vector<ColorRef>{0x02, 0x01, 0x05, g_skin.settings.font.color}));
  EXPECT_EQ(fake::DrawCalls().back().rect, (Rect{0, 45, 0, 55}));  // second row starts at 40
}

TEST_F(PaintTest, RowWithoutMatchingItemsDrawsNothing) {
  AddRow(40);
  AddPage();
  WithColor(AddItem(kItemText, 0, 0, 50, 30), 0x01);
  g_skin.rows[0].current_page = 5;
  PaintRows(canvas_, kWidth);
  g_skin.rows[0].current_page = -1;
  PaintRows(canvas_, kWidth);
  EXPECT_TRUE(fake::DrawCalls().empty());
}

TEST_F(PaintTest, DraggedRowSlidesItsNeighbourIn) {
  AddRow(30);
  AddPage();
  WithColor(AddItem(kItemText, 10, 0, 20, 20), 0xA);
  AddPage();
  WithColor(AddItem(kItemText, 10, 0, 20, 20), 0xB);
  AddPage();
  WithColor(AddItem(kItemText, 10, 0, 20, 20), 0xC);
  AddRow(30);  // a one-page row is never shifted
  AddPage();
  WithColor(AddItem(kItemText, 10, 0, 20, 20), 0xD);
  g_skin.rows[0].current_page = 1;

  struct Case {
    int touch_row, moved, dx;
    std::vector<std::pair<ColorRef, int>> fills;  // colour, box left
  } cases[] = {
      {0, 1, 50, {{0xA, 10 + 50 - kWidth}, {0xB, 60}, {0xD, 10}}},
      {0, 1, -50, {{0xB, -40}, {0xC, 10 + kWidth - 50}, {0xD, 10}}},
      {0, 1, 0, {{0xB, 10}, {0xD, 10}}},
      {0, 0, 8, {{0xB, 10}, {0xD, 10}}},   // not past 10 pixels yet
      {1, 1, 50, {{0xB, 10}, {0xD, 10}}},  // the dragged row has one page
  };
  for (const Case& c : cases) {
    g_touch = TouchState{1, c.moved, 100, 15, 100 + c.dx, 15, c.touch_row};
    fake::ClearDrawCalls();
    PaintRows(canvas_, kWidth, CurrentDrag());
    std::vector<std::pair<ColorRef, int>> fills;
    for (const auto& call : fake::DrawCalls()) fills.emplace_back(call.color, call.rect.left);
    EXPECT_EQ(fills, c.fills) << "row " << c.touch_row << " dx " << c.dx;
  }
  // The stylus lifted: nothing slides, whatever the last move was.
  g_touch.touch_down = 0;
  g_touch.touch_row = 0;
  fake::ClearDrawCalls();
  PaintRows(canvas_, kWidth, CurrentDrag());
  EXPECT_EQ(FillColors(), (std::vector<ColorRef>{0xB, 0xD}));
}

TEST_F(PaintTest, ItemBackground) {
  AddRow(40);
  AddPage();
  struct Case {
    bool bg, sel, pressed;
    std::vector<ColorRef> fills;
  } cases[] = {
      {true, true, true, {0x22}},  // pressed: the selection colour (a drag lets go of the press)
      {true, true, false, {0x11}},
      {true, false, true, {0x11}},  // no selcolor: bgcolor as usual
      {false, false, true, {}},
      {false, true, false, {}},
  };
  for (const Case& c : cases) {
    Item item;
    item.width = 10;
    item.height = 10;
    item.bgcolor = 0x11;
    item.has_bgcolor = c.bg;
    item.selcolor = 0x22;
    item.has_selcolor = c.sel;
    item.pressed = c.pressed;
    fake::ClearDrawCalls();
    FillItemBackground(canvas_, item, Rect{1, 2, 3, 4});
    EXPECT_EQ(FillColors(), c.fills) << c.bg << c.sel << c.pressed;
  }
}

// Every kind paints its background first, pressed or not, and a pressed
// item's content looks the same.
TEST_F(PaintTest, PressedItemsKeepTheirContent) {
  AddRow(60);
  AddPage();
  for (int type : {kItemText, kItemLink, kItemImage, kItemCalendar, kItemMeter}) {
    Item& item = WithColor(AddItem(type, 0, 0, 50, 50), 0x11);
    item.text = item.display_text = u"40";
    item.icon_index = 3;
    item.selcolor = 0x22;
    item.has_selcolor = 1;
  }
  PaintRows(canvas_, kWidth);
  const auto plain = fake::DrawCalls();
  for (Item& item : g_skin.items) item.pressed = 1;
  fake::ClearDrawCalls();
  PaintRows(canvas_, kWidth);
  const auto pressed = fake::DrawCalls();
  ASSERT_EQ(plain.size(), pressed.size());
  int backgrounds = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i].kind == DrawKind::fill && plain[i].color == 0x11) {
      EXPECT_EQ(pressed[i].color, 0x22u);
      ++backgrounds;
    } else {
      EXPECT_EQ(pressed[i].color, plain[i].color) << i;
      EXPECT_EQ(pressed[i].rect, plain[i].rect) << i;
    }
  }
  EXPECT_EQ(backgrounds, 5);
  EXPECT_EQ(fake::LiveFonts(), 0);
}
