// The windowed program: opens the window when there is a display (or when a screenshot or a
// frame benchmark asks for the offscreen driver), runs the frame loop with drawing, sound and
// input, and falls back to the headless loop otherwise.
#pragma once

#include "game/startup/program_options.h"

#include <atomic>

namespace qs::client {

int RunGame(const game::ProgramOptions& options, const std::atomic<bool>& stop);

}  // namespace qs::client
