// `quarrystead --print-config`: one download of the remote configuration, printed as the table the
// game would hold, so an operator can check a configuration server from a shell.
#pragma once

#include "game/startup/program_options.h"

#include <iosfwd>

namespace qs::game {

// One attempt, no retries. Writes "key = value" lines to `out` and returns 0; on a failed
// download, a refused document or no configured server, writes the reason to `err` and returns 1.
int PrintConfig(const ProgramOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qs::game
