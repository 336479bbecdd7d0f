// The two field passes over the loaded skin, with what they need from the
// clock, the locale's pictures and the registry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "item/state/fields.h"

// The time and date pictures of the loaded skin's texts, set by the scan.
extern std::vector<ShownClock> g_shown_clocks;

// Sets the need flags, fills the storage-card list and resets display texts.
void ScanFieldNeeds();
// Forgets what the scan gathered, as for a skin not loaded yet.
void ForgetFieldScan();
// A text that an expansion changed, with what it read before.
struct ChangedText {
  int item = -1;
  std::u16string before;
};
// What an expansion changed.
struct TextChanges {
  bool any = false;    // a text or meter item now reads differently
  bool shown = false;  // one of them is visible on its row's current page
  // The shown ones, each once; valid until the next expansion.
  const ChangedText* shown_items = nullptr;
  std::size_t shown_count = 0;
};
// Brings every text and meter item's display_text up to date with its
// template: the first run after a scan rebuilds them all, later runs only
// those whose fields read a value that reads differently since the last run
// (the others would come out as they are); with `every`, all of them.
TextChanges ExpandTextFields(bool every = false);
// The same at a clock reading of the caller's: a tick reads the clock once,
// and its texts show the moment its figures were taken.
TextChanges ExpandTextFields(bool every, const SystemTime& now);
