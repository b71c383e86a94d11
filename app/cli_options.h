// The command line of both programs, in one place so the two cannot drift apart.
#pragma once

#include "game/startup/program_options.h"

#include <optional>

namespace qs::app {

enum class ProgramKind { Game, DedicatedServer };

// Fills `options`; returns an exit code when the program should end at once (--help,
// --version, a bad option), nothing when it should run.
std::optional<int> ParseCommandLine(int argc, char** argv, ProgramKind kind, game::ProgramOptions& options);

}  // namespace qs::app
