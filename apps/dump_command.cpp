// Placeholder until the dump command lands.
#include "commands.h"

void AddDumpCommand(CLI::App&) {}
