// tessel2 run: the emulated Today screen.
#include "commands.h"
#include "run/emulator.h"

void AddRunCommand(CLI::App& app) {
  static RunOptions options;
  auto* cmd = app.add_subcommand(
      "run",
      "Show the item on an emulated Today screen (GTK): tap, swipe and\n"
      "tap-and-hold it with the mouse, move the Today selection with Up and\n"
      "Down, and change the device's state in the panel beside the screen.\n"
      "The panel writes the registry file that the item samples every second;\n"
      "edits of that file by hand are seen too. Changes to the current skin's\n"
      "files reload it.");
  cmd->add_option("--screen", options.screen,
                  "Screen size WIDTHxHEIGHT (default 240x320, or 480x640 at --dpi 192; a screen 480 or more "
                  "on both sides is a 192-dpi one)");
  cmd->add_option("--dpi", options.dpi, "Vertical screen resolution (default 96)");
  cmd->add_option("--watermark", options.watermark, "Today background picture, tiled from the top-left");
  cmd->add_option("--now", options.now, "Start the clock at YYYY-MM-DDTHH:MM:SS and let it run (default: the host's clock)");
  cmd->add_option("--registry", options.registry, "Registry file (created when absent)");
  cmd->add_option("--item-dir", options.item_dir, "Item folder holding skins/ (default: $TESSEL2_HOME, the installed data, the source tree)");
  cmd->add_flag("--no-panel", options.no_panel, "Show the screen only, without the device-state panel");
  cmd->callback([] { g_exit_code = RunEmulator(options); });
}
