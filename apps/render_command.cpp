// Placeholder until the render command lands.
#include "commands.h"

void AddRenderCommand(CLI::App&) {}
