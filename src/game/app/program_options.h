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

    // The window (quarrystead only).
    bool viewWorld = false;  // the island with a first-person walker, no network
    std::string screenshot;  // PNG written after `afterFrames` frames, then the program ends
    int afterFrames = 120;   // frames rendered before the screenshot
    int width = 1280, height = 720;  // window size in pixels
    bool fullscreen = false;
    double fpsCap = 0;       // frames per second at most; 0: no cap beyond vsync
    bool noVsync = false;
    int benchFrames = 0;     // render this many frames, print frame-time figures, then end
    int viewDistance = 8;    // chunks
};

}  // namespace qs::game
