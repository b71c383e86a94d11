// What the command line asks a program to do. Parsed in app/ (the only place that sees the
// option parser) and handed to the game's program code.
#pragma once

#include <string>

namespace qs::game {

struct ProgramOptions {
    std::string dataDir;     // empty: the default data folder
    bool dedicated = false;  // run the server without a local player or window
    bool headless = false;   // no window even where there is a display
    double exitAfter = 0;    // seconds; 0 runs until SIGINT or SIGTERM
    double fps = 60;         // frames per second of the headless loop
};

}  // namespace qs::game
