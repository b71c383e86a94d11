// quarrystead: the game. Opens a window where there is a display (the windowed client), and runs
// headless where there is none or when built without the client.
#include "app/cli_options.h"
#include "app/signals.h"
#include "game/app/print_config.h"
#include "game/app/program.h"
#include <iostream>
#if QS_WINDOWED
#include "client/client_program.h"
#endif

int main(int argc, char** argv) {
    qs::game::ProgramOptions options;
    if (auto code = qs::app::ParseCommandLine(argc, argv, qs::app::ProgramKind::Game, options)) return *code;
    if (options.printConfig) return qs::game::PrintConfig(options, std::cout, std::cerr);
    qs::game::ReadServerConfig(options);
    qs::app::InstallStopSignals();
#if QS_WINDOWED
    return qs::client::RunGame(options, qs::app::StopRequested());
#else
    return qs::game::RunHeadless(options, qs::app::StopRequested());
#endif
}
