// Meter items: a solid bar sized by the percentage the item's text yields.
#include "base/text.h"
#include "item/render/drawers.h"
#include "item/render/geometry.h"
#include "item/render/paint.h"
#include "platform/canvas.h"

void DrawMeterItem(CanvasHandle canvas, int index, int dx, int row_top) {
  const Item& item = g_skin.items[index];
  const Rect bar = MeterBar(item, ToLong(item.display_text), dx, row_top);
  FillItemBackground(canvas, item, ItemBox(item, dx, row_top));
  platform::FillRect(canvas, bar, item.font.color);
}
