// The two field passes over the loaded skin, with what they need from the
// clock, the locale's pictures and the registry.
#pragma once

// Sets the need flags, fills the storage-card list and resets display texts.
void ScanFieldNeeds();
// Rebuilds every text and meter item's display_text from its template.
void ExpandTextFields();
