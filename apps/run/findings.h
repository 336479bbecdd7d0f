// The skin checker's findings on the skin in use, after each load: counts
// and the first few on the panel, every one behind an expander and on
// standard output.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tools/check/check.h"

struct ItemScreen;

// The view the panel packs under its status line.
GtkWidget* CreateFindingsView();

// The checker's findings on the skin file at `host_file`, read at the
// emulated screen. False when the file cannot be opened.
bool CheckSkinOnScreen(const std::string& host_file, const ItemScreen& screen,
                       std::vector<check::Diagnostic>& found);

// Shows the counts and findings of a skin that was checked, and prints
// each finding.
void ShowFindings(const std::vector<check::Diagnostic>& found);
// Empties the view: there is no skin file to check.
void ClearFindings();
