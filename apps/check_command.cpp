// Placeholder until the check command lands.
#include "commands.h"

void AddCheckCommand(CLI::App&) {}
