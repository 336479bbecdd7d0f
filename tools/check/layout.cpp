// Placement: items that reach past their row's band or the screen's width,
// and alignments that the device does not apply to text.
#include <algorithm>

#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "item/skin/model.h"
#include "platform/shell.h"
#include "tools/check/context.h"

namespace check {

namespace {

// Measures what an item covers within its row and reports items that leave the row's band or the
// screen's width. Extent joins an item's box with the picture or icon placed in it, and
// CheckLayout grades the result by the row's place in the window. A last loop adds up the row
// heights against the screen's height. Picture sizes come from the context's picture_width and
// picture_height, which the reference check fills; until then image items are judged by their box.
std::string Span(int a, int b) { return a == b ? Number(a) : Number(a) + ".." + Number(b); }

// What the item covers in its row: its box, and the picture or icon placed
// in it, which is drawn at its own size wherever the box ends.
Rect Extent(const Context& c, std::size_t index, Item item, bool& known_height, bool& known_width) {
  known_height = item.height > 0;
  known_width = item.width > 0;
  if (item.type == kItemLink) {
    // The load gives a link without a size the large icon's size.
    const auto large = static_cast<std::int16_t>(c.IconSide(platform::IconSize::large));
    // The item is a copy, so the size filled in here does not reach the skin model.
    if (item.width == 0) item.width = large;
    if (item.height == 0) item.height = large;
    known_height = known_width = true;
  }
  // Placed at 0, 0, the box is relative to the row, which lets the caller compare it with 0..band
  // directly.
  Rect r = ItemBox(item, 0, 0);
  // A size of -1 means no picture: the reference check leaves it for images it could not decode,
  // and the box then stands alone.
  int pw = -1, ph = -1;
  if (item.type == kItemImage && index < c.picture_width.size()) {
    pw = c.picture_width[index];
    ph = c.picture_height[index];
  } else if (item.type == kItemLink) {
    // The drawn icon may be smaller than the default box above, which takes the large size
    // whatever large_icon says.
    const auto size = item.large_icon ? platform::IconSize::large : platform::IconSize::small;
    pw = ph = c.IconSide(size);
  }
  if (pw > 0 && ph > 0) {
    int x = 0, y = 0;
    PlaceInContent(item, ContentBox(item, 0, 0), pw, ph, x, y);
    // The union of both: a box at y 0..20 with a picture 32 high placed at y -6 gives -6..26.
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x + pw);
    r.bottom = std::max(r.bottom, y + ph);
    known_height = known_width = true;
  }
  return r;
}

}  // namespace

void CheckLayout(Context& c) {
  const int width = c.options.screen_width;
  const std::size_t rows = g_skin.rows.size();

  for (std::size_t i = 0; i < g_skin.items.size(); ++i) {
    const Item& item = g_skin.items[i];
    const std::size_t at = c.tags[c.item_tag[i]].tag.start;
    if (item.page < 0 || static_cast<std::size_t>(item.page) >= g_skin.pages.size()) continue;
    const int row = g_skin.pages[static_cast<std::size_t>(item.page)].row;
    if (row < 0 || static_cast<std::size_t>(row) >= rows) continue;
    const int band = g_skin.rows[static_cast<std::size_t>(row)].height;

    if (item.type == kItemText && (item.valign == 1 || item.valign == 2))
      c.Report(at, Severity::warning, "text-valign",
               std::string("valign=\"") + (item.valign == 1 ? "center" : "bottom") +
                   "\" has no effect on a text item: the device draws text from the top of its box");

    bool known_height, known_width;
    const Rect e = Extent(c, i, item, known_height, known_width);
    // The first row's top and the last row's bottom are the window's edges, and past them nothing
    // is drawn. A single row is both first and last.
    const bool first_row = row == 0, last_row = static_cast<std::size_t>(row) + 1 == rows;
    if (known_height && (e.top < 0 || e.bottom > band)) {
      const std::string where = "the item (y " + Span(e.top, e.bottom) + ") reaches past its row's band (0.." +
                                Number(band) + ")";
      // With a band of 40 in the last row, y 40..60 is wholly outside, while y 30..50 is cut off.
      // In a middle row the same 30..50 overlaps the next row.
      if ((first_row && e.bottom <= 0) || (last_row && e.top >= band))
        c.Report(at, Severity::error, "outside-row", where + " and lies wholly outside the item's window: it is never seen");
      else if ((first_row && e.top < 0) || (last_row && e.bottom > band))
        c.Report(at, Severity::warning, "outside-row", where + ": the part beyond the item's window is cut off");
      else
        c.Report(at, Severity::warning, "outside-row",
                 where + ": it overlaps the next row, rows draw over each other there, and taps "
                         "there go to the other row");
    }
    // A left edge past the screen decides the case without a width; tests on the right edge need a
    // known one.
    if (e.left >= width || (known_width && e.right <= 0))
      c.Report(at, Severity::error, "outside-screen",
               "the item (x " + Span(e.left, e.right) + ") lies wholly outside the screen's width of " +
                   Number(width) + ": it is never seen");
    else if (e.left < 0 || (known_width && e.right > width))
      c.Report(at, Severity::warning, "outside-screen",
               "the item (x " + Span(e.left, e.right) + ") reaches past the screen's width of " +
                   Number(width) + ": the part beyond is not seen");
  }

  long long total = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    total += g_skin.rows[r].height;
    // Reported once, at the row that crosses: heights 100, 150 and 100 on a screen of 320 reach
    // 350 at the third.
    if (total > c.options.screen_height) {
      c.Report(c.tags[c.row_tag[r]].tag.start, Severity::note, "taller-than-screen",
               "the rows reach " + Number(total) + " pixels here, more than the screen's height of " +
                   Number(c.options.screen_height) + ", before the Today screen's other items");
      break;
    }
  }
}

}  // namespace check
