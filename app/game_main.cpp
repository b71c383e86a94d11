// quarrystead: the game. Runs headless until the windowed client is part of the build.
#include "app/cli_options.h"
#include "app/signals.h"
#include "game/app/program.h"

int main(int argc, char** argv) {
    qs::game::ProgramOptions options;
    if (auto code = qs::app::ParseCommandLine(argc, argv, qs::app::ProgramKind::Game, options)) return *code;
    qs::app::InstallStopSignals();
    return qs::game::RunHeadless(options, qs::app::StopRequested());
}
