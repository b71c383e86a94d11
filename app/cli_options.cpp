#include "app/cli_options.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace qs::app {

std::optional<int> ParseCommandLine(int argc, char** argv, ProgramKind kind, game::ProgramOptions& options) {
    const bool server = kind == ProgramKind::DedicatedServer;
    CLI::App cli(server ? "Quarrystead dedicated server (headless, no display libraries)"
                        : "Quarrystead: survival and battle on a voxel island");
    cli.set_version_flag("--version", std::string("Quarrystead ") + QS_VERSION);
    cli.add_option("--data-dir", options.dataDir,
                   "Folder for preferences, saves and logs (default: $XDG_DATA_HOME/quarrystead)");
    cli.add_option("--exit-after", options.exitAfter, "Leave cleanly after this many seconds (0: run until stopped)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--fps", options.fps, "Frames per second of the headless frame loop")
        ->check(CLI::Range(1.0, 1000.0));
    if (!server) {
        cli.add_flag("--dedicated", options.dedicated, "Run a dedicated server without a window or local player");
        cli.add_flag("--headless", options.headless, "Never open a window");
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (server) options.dedicated = true;
    return std::nullopt;
}

}  // namespace qs::app
