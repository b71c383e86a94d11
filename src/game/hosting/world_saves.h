// Continuing a saved world when the lobby asked for the last game. Only the process that serves
// the world keeps it; a client asks nothing of its own disk.
#pragma once

#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

namespace WorldSaves {

// A continued game, once its world has grown: loads the save of `name`. A save that is missing
// or cannot be read leaves the world fresh, says so in the log and on the HUD, and an unreadable
// file is moved aside (NAME.qsworld.unreadable-N), so the game's saves never write over it.
void ContinueSavedWorld(Runtime& runtime, const std::string& name);

}  // namespace WorldSaves

}  // namespace qs::game
