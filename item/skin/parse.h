// The element pass: tags of a skin text into rows, pages, items and events.
#pragma once

#include <string_view>

#include "item/skin/model.h"

// n logical pixels at the screen's vertical resolution (truncating).
int LogicalToDevice(int n, int dpi_y);

void CopyFontStyle(FontStyle& to, const FontStyle& from);

// Fills g_skin from the skin text. Expects the lists empty and the settings
// at their load defaults. dpi_y is the screen's vertical resolution; `now`
// the local time of the load, stamped into every row's last_touch.
void ParseSkinText(std::u16string_view skin_text, int dpi_y, const SystemTime& now);
