// What the emulated screen shows in the item's place while the item holds
// no skin at all (the device shows nothing there): a note that says why,
// and that the hold menu opens from it.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "base/types.h"

// Draws over the item window of the top-level `window` from now on,
// whenever a note is shown.
void AttachPlaceholder(GtkWidget* window, WindowHandle item);
// Shows the note (the item window grows to hold it), or replaces its text.
void ShowPlaceholder(const std::string& text);
// Back to the item's own look and height.
void HidePlaceholder();
bool PlaceholderShown();
