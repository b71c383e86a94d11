// quarrystead-server: the dedicated server, linked without display or audio libraries.
#include "app/cli_options.h"
#include "app/signals.h"
#include "game/app/program.h"

int main(int argc, char** argv) {
    qs::game::ProgramOptions options;
    if (auto code = qs::app::ParseCommandLine(argc, argv, qs::app::ProgramKind::DedicatedServer, options)) return *code;
    qs::game::ReadServerConfig(options);
    qs::app::InstallStopSignals();
    return qs::game::RunHeadless(options, qs::app::StopRequested());
}
