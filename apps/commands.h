// The subcommands of the tessel2 command; each file adds one.
#pragma once

#include <CLI/CLI.hpp>

void AddDumpCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);
void AddRunCommand(CLI::App& app);
void AddCheckCommand(CLI::App& app);
