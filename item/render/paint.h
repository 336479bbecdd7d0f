// The paint driver: every row's current page, in skin order, through the
// item drawers.
#pragma once

#include "base/types.h"
#include "item/skin/model.h"

// A row that the stylus drags sideways, as the touch handling sees it.
struct RowDrag {
  int row = -1;  // none
  int dx = 0;    // how far the stylus has moved from where it went down
};

// TotalHeightAt the screen's vertical resolution.
int TotalHeight();

// Draws every row's current page (and a dragged row's neighbour) into the
// canvas; width is the window's client width.
void PaintRows(CanvasHandle canvas, int width, const RowDrag& drag = RowDrag{});
void PaintPage(CanvasHandle canvas, int width, int page, int dx, int row_top);
void FillItemBackground(CanvasHandle canvas, const Item& item, const Rect& box);
