// The device-state panel beside the emulated screen, and the status line
// that every part of the emulator reports through.
#pragma once

#include <gtk/gtk.h>

#include <string>

// The panel's widget; it shows the values the registry holds now.
GtkWidget* CreatePanel();
// Shows the values the registry file holds now.
void ShowRegistryValues();
// Once a second: the host's own figures, and a look at the registry file.
void RefreshPanel();
// A line for the user: on the panel's status line (when there is a panel)
// and on standard output.
void ReportStatus(const std::string& text);
