// The item's heartbeat: repaints only when the shown time, the device state
// or a row's page changed, and for a text that reads differently only the
// rows it reaches.
#include "item/host/refresh.h"

#include <algorithm>

#include "base/text.h"
#include "base/time.h"
#include "item/host/globals.h"
#include "item/host/touch.h"
#include "item/render/geometry.h"
#include "item/render/month_grid.h"
#include "item/render/paint.h"
#include "item/skin/model.h"
#include "item/state/device_state.h"
#include "item/state/field_sources.h"
#include "item/state/fields.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// Rows left alone longer than their return time go back to their first page.
bool ReturnIdleRows(const SystemTime& now) {
  bool changed = false;
  KeepItemsGrouped(g_skin);  // each row's first page, found once
  for (int i = 0; i < static_cast<int>(g_skin.rows.size()); ++i) {
    Row& row = g_skin.rows[i];
    if (row.returntime <= 0) continue;
    const int first = g_skin.page_groups.row_first[static_cast<std::size_t>(i)];
    if (row.current_page == first) continue;
    const double elapsed = base::TimeDifference(base::kTicksPerSecond, now, row.last_touch);
    if (elapsed > static_cast<double>(row.returntime)) {
      row.current_page = static_cast<std::int16_t>(first);
      changed = true;
    }
  }
  return changed;
}

// Asks for a repaint of the part of the window that the shown texts that
// changed reach, as they read before and as they read now: their rows, and
// their columns where those are known; the whole window when the rows of
// one are not known.
void InvalidateChangedTexts(WindowHandle window, const TextChanges& texts) {
  const Rect client = platform::ClientRect(window);
  for (std::size_t i = 0; i < texts.shown_count; ++i) {
    const ChangedText& c = texts.shown_items[i];
    const Item& item = g_skin.items[static_cast<std::size_t>(c.item)];
    const int row = item.page >= 0 && item.page < static_cast<int>(g_skin.pages.size()) ? g_skin.pages[item.page].row : -1;
    int top = 0, bottom = 0, was_top = 0, was_bottom = 0;
    if (row < 0 || !ItemReach(item, item.display_text, RowTop(g_skin, row), top, bottom) ||
        !ItemReach(item, c.before, RowTop(g_skin, row), was_top, was_bottom)) {
      platform::InvalidateWindow(window);
      return;
    }
    // The columns too where they are known; the window's width otherwise.
    int left = client.left, right = client.right, was_left = 0, was_right = 0;
    if (ItemColumns(item, item.display_text, left, right) && ItemColumns(item, c.before, was_left, was_right)) {
      left = std::max(client.left, std::min(left, was_left));
      right = std::min(client.right, std::max(right, was_right));
    } else {
      left = client.left;
      right = client.right;
    }
    if (left >= right) continue;
    platform::InvalidateWindowRect(window, Rect{left, std::min(top, was_top), right, std::max(bottom, was_bottom)});
  }
}

bool SameDay(const SystemTime& a, const SystemTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool SameMinute(const SystemTime& a, const SystemTime& b) {
  return SameDay(a, b) && a.hour == b.hour && a.minute == b.minute;
}

// Formats the clock's text at `now` once its finest unit has turned (a text
// cannot read differently before); true when it now reads differently. The
// whole text is kept, so that a picture longer than a kept field still
// changes only when its text does; the buffer is reused, so an idle tick
// allocates nothing.
bool FormatClock(ShownClock& c, const SystemTime& now) {
  if (c.formatted && (c.clock == FieldClock::date ? SameDay(c.formatted_at, now)
                                                  : !c.seconds && SameMinute(c.formatted_at, now)))
    return false;
  static std::u16string text;
  c.formatted = true;
  c.formatted_at = now;
  if (c.clock == FieldClock::date)
    platform::FormatDate(now, c.picture, text);
  else
    platform::FormatTime(now, c.picture, text);
  CutText(text, kPathCapacity);
  if (text == c.text) return false;
  c.text = text;
  return true;
}

// Every time and date picture that the skin's texts show; true when one of
// them now reads differently, so that a text with seconds ticks and one
// without costs nothing more.
bool ShownClocksChanged(const SystemTime& now) {
  bool changed = false;
  for (ShownClock& c : g_shown_clocks)
    if (FormatClock(c, now)) changed = true;
  return changed;
}

}  // namespace

void RefreshItem(WindowHandle, bool force) {
  // The settings' time, formatted as the texts' clocks are; a new picture
  // (another skin) starts it afresh.
  ShownClock& settings_time = g_host.settings_time;
  const std::u16string& picture = g_skin.settings.format_time;
  if (settings_time.picture != picture) {
    settings_time = ShownClock{};
    settings_time.picture = picture;
    settings_time.seconds = TimePictureShowsSeconds(picture);
  }
  const SystemTime now = platform::LocalTime();
  FormatClock(settings_time, now);
  const std::u16string& time_text = settings_time.text;
  const bool time_changed = time_text != g_last_time_text;
  // The grid follows the date itself: a time text that never changes (a
  // picture without the minutes) must not keep yesterday's month.
  const bool new_day = BuildMonthGrid(now);

  // State events and turned rows change what is shown themselves; new
  // figures and clock readings only through the texts, which are compared
  // after the expansion, so that a free-memory figure that moves by a few
  // bytes every second costs no repaint while its text stays the same.
  bool changed = new_day;
  if (SampleSystemState()) changed = true;
  bool texts_may_change = false;
  if (SampleDeviceFigures()) texts_may_change = true;
  if (ShownClocksChanged(now)) texts_may_change = true;

  if (force || time_changed) {
    g_last_time_text = time_text;
    changed = true;
  }

  if (!g_touch.touch_down && ReturnIdleRows(now)) changed = true;

  if (changed || texts_may_change) {
    // A text that is not shown now is drawn as it then reads when its page
    // comes or its item is shown, each a repaint of its own; a dragged row
    // also shows a neighbour.
    // A shown text that now reads differently repaints the rows it reaches
    // and nothing else; a dragged row's neighbour repaints them all.
    const TextChanges texts = ExpandTextFields(force, now);
    if (texts.any && CurrentDrag().row >= 0) changed = true;
    if (changed)
      platform::InvalidateWindow(g_host.item_window);
    else if (texts.shown)
      InvalidateChangedTexts(g_host.item_window, texts);
  }
}
