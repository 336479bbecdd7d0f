// tessel2 run: the item on an emulated Today screen, with a panel that
// plays the device's state.
#pragma once

#include <string>

struct RunOptions {
  std::string screen;     // WIDTHxHEIGHT
  std::string dpi;
  std::string watermark;  // picture file
  std::string now;        // YYYY-MM-DDTHH:MM:SS
  std::string registry;   // registry file
  std::string item_dir;   // folder holding skins/
  bool no_panel = false;
};

// Runs until the window is closed; the process's exit status.
int RunEmulator(const RunOptions& options);
