// The item drawers and the item font. Each drawer paints item `index` of
// g_skin into the canvas, its page shifted right by dx, in a row whose top
// is row_top. The client's left and top are 0, so nothing else is needed.
#pragma once

#include "base/types.h"
#include "item/render/geometry.h"
#include "item/skin/model.h"
#include "platform/canvas.h"

// The platform font of a style at a vertical resolution: face cut to 31
// characters, weight 700 or 400, character height -(size x dpi) / 72,
// quality 5 (ClearType) or 0; italic and underline are honoured.
platform::FontDesc StyleFontDesc(const FontStyle& style, int dpi_y);
// StyleFontDesc at the screen's resolution, created. The caller destroys it.
FontHandle CreateStyleFont(const FontStyle& style);

void DrawTextItem(CanvasHandle canvas, int index, int dx, int row_top);
void DrawImageItem(CanvasHandle canvas, int index, int dx, int row_top);
void DrawLinkItem(CanvasHandle canvas, int index, int dx, int row_top);
void DrawCalendarItem(CanvasHandle canvas, int index, int dx, int row_top);
void DrawMeterItem(CanvasHandle canvas, int index, int dx, int row_top);
