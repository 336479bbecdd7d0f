// The two field passes over the loaded skin, with what they need from the
// clock, the locale's pictures and the registry.
#pragma once

#include <vector>

#include "item/state/fields.h"

// The time and date pictures of the loaded skin's texts, set by the scan.
extern std::vector<ShownClock> g_shown_clocks;

// Sets the need flags, fills the storage-card list and resets display texts.
void ScanFieldNeeds();
// Forgets what the scan gathered, as for a skin not loaded yet.
void ForgetFieldScan();
// What an expansion changed.
struct TextChanges {
  bool any = false;    // a text or meter item now reads differently
  bool shown = false;  // one of them is visible on its row's current page
};
// Rebuilds every text and meter item's display_text from its template.
TextChanges ExpandTextFields();
