// tessel2: the Today item on the desktop, for skin authors.
#include <cstdio>

#include "commands.h"
#include "item/host/window_proc.h"

int g_exit_code = 0;

int main(int argc, char** argv) {
  CLI::App app{"Tessel2: a skinnable Today screen item, on the desktop.\n"
               "Renders, checks, dumps and runs skins as the device shows them."};
  app.require_subcommand(1);
  // The item's library load, as the shell's loading of the library makes it:
  // its window class, whose windows the commands make.
  if (!ItemLibraryAttach(nullptr)) return 1;
  AddDumpCommand(app);
  AddRenderCommand(app);
  AddRunCommand(app);
  AddCheckCommand(app);
  AddStateCommand(app);
  AddPackCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return g_exit_code;
}
