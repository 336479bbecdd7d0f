// Placeholder until the run command lands.
#include "commands.h"

void AddRunCommand(CLI::App&) {}
