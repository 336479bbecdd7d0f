// Calendar items: the current month as seven columns of day numbers, drawn
// from the month grid that the refresh keeps.
#include "base/text.h"
#include "base/time.h"
#include "item/render/drawers.h"
#include "item/render/geometry.h"
#include "item/render/month_grid.h"
#include "item/render/paint.h"
#include "platform/canvas.h"
#include "platform/clock.h"

namespace {

bool SameDate(const MonthCell& c, int day, int month, int year) {
  return c.day == day && c.month == month && c.year == year;
}

}  // namespace

void DrawCalendarItem(CanvasHandle canvas, int index, int dx, int row_top) {
  const Item& item = g_skin.items[index];
  const Rect content = ContentBox(item, dx, row_top);
  FillItemBackground(canvas, item, ItemBox(item, dx, row_top));

  FontHandle plain = CreateStyleFont(item.font);
  FontStyle bold_style = item.font;
  bold_style.bold = 1;
  FontHandle bold = CreateStyleFont(bold_style);

  // Only the reduced week count is wanted here, and it depends on item.weeks alone, so the rows 0
  // and 5 have no effect on it.
  const WeekRange probe = CalendarWeeks(item.weeks, 0, 5);
  // Whole pixels only: a content box 240 wide gives columns of 34 and leaves 2 pixels unused at
  // the right.
  const int column_width = (content.right - content.left) / 7;
  int cx = 0, cy = 0;
  platform::MeasureText(canvas, plain, u"00", cx, cy);
  const int row_height = (content.bottom - content.top) / probe.weeks;

  const SystemTime today = platform::LocalTime();
  const int last_day = base::DaysInMonth(today.year, today.month);
  int today_row = 0, last_row = 0;
  bool today_found = false, last_found = false;
  // Finds the grid rows of today and of the month's last day. A date that is not in the grid
  // leaves its row at 0.
  for (int d = 0; d < 7; ++d) {
    for (int w = 0; w < 6; ++w) {
      const MonthCell& c = g_month_grid.cells[d * 6 + w];
      if (!today_found && SameDate(c, today.day, today.month, today.year)) {
        today_row = w;
        today_found = true;
      }
      if (!last_found && SameDate(c, last_day, today.month, today.year)) {
        last_row = w;
        last_found = true;
      }
    }
  }
  // With 3 weeks, today in row 4 and the last day also in row 4, the range 3 to 5 is moved back to
  // 2 to 4.
  const WeekRange shown = CalendarWeeks(item.weeks, today_row, last_row);

  constexpr unsigned kFlags =
      platform::kTextNoClip | platform::kTextSingleLine | platform::kTextVCenter | platform::kTextRight;
  for (int d = 0; d < 7; ++d) {
    // Centres a box as wide as "00" in the column; right alignment within it keeps single digits
    // under the units of longer numbers.
    const int x = content.left + d * column_width + (column_width - cx) / 2;
    int y = content.top;
    for (int w = shown.first; w <= shown.last; ++w, y += row_height) {
      const MonthCell& c = g_month_grid.cells[d * 6 + w];
      ColorRef color = item.font.color;
      FontHandle font = plain;
      // The order decides the colour: a weekend day of a neighbouring month takes color_other, and
      // today keeps color_today even on a weekend.
      if (c.month != today.month || c.year != today.year) {
        color = item.color_other;
      } else if (c.day == today.day) {
        color = item.color_today;
        font = bold;
      } else if (c.weekday == 6 || c.weekday == 7) {
        color = item.color_weekend;
      }
      // The box was measured with the plain font, so a wider bold number may reach past it, which
      // kTextNoClip allows.
      platform::DrawText(canvas, font, color, DecimalText(c.day), Rect{x, y, x + cx, y + row_height}, kFlags);
    }
  }
  platform::DestroyFont(plain);
  platform::DestroyFont(bold);
}
