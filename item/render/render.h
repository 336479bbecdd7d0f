// Layout of rows and items, the press test, the total height and the paint
// driver. The geometry is pure; painting goes through the canvas seam.
#pragma once

#include "item/skin/model.h"
#include "base/types.h"

int RowTop(int row);
// The row whose band holds y; -1 at or below the last row's bottom.
int RowAt(int y);
Rect ItemBox(const Item& item, int dx, int row_top);
Rect ContentBox(const Item& item, int dx, int row_top);
// The sum of the row heights, at least 20 logical pixels at dpi_y.
int TotalHeightAt(int dpi_y);
// TotalHeightAt the screen's vertical resolution.
int TotalHeight();

void PressItemAt(int x, int y);

// Draws every row's current page (and a dragged row's neighbour) into the
// canvas; width is the window's client width.
void PaintRows(CanvasHandle canvas, int width);
void PaintPage(CanvasHandle canvas, int width, int page, int dx, int row_top);
void FillItemBackground(CanvasHandle canvas, const Item& item, const Rect& box);
