// Saving and loading the host's world from the menus: the world's edits under its save name and
// the host's own inventory, and continuing a saved world when the lobby asked for the last game.
// Only the process that serves the world keeps it; a client asks nothing of its own disk.
#pragma once

#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

namespace WorldSaves {

enum class Outcome { Done, NotHost, Failed };

// Ctrl+F4 and the pause menu's save: the host's inventory, then the world under `name`.
Outcome Save(Runtime& runtime, const std::string& name);
// Ctrl+F3: the saved edits replace the running world's, and the host's own player carries
// what it carried then. Refused while other players are here, whose worlds would not follow.
Outcome Load(Runtime& runtime, const std::string& name);
// A continued game, once its world has grown: loads the save of `name`. A save that is missing
// or cannot be read leaves the world fresh, says so in the log and on the HUD, and an unreadable
// file is moved aside (NAME.qsworld.unreadable-N), so the game's saves never write over it.
void ContinueSavedWorld(Runtime& runtime, const std::string& name);

}  // namespace WorldSaves

}  // namespace qs::game
