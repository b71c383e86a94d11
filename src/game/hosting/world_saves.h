// The lobby's side of the kept world: before a game is hosted from the lobby, the save it keeps
// (WorldPersistence, under its settings' name) is made ready for a new game or a continued one,
// and once the hosted world stands the player is told what was found. Only the process that
// serves the world keeps it; a client asks nothing of its own disk.
#pragma once

#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

namespace WorldSaves {

// Before hosting. A continued game continues the save, or with none starts the last game's
// island fresh. A save that cannot be continued (not of our format, newer, damaged) is moved
// aside (NAME.qsworld.unreadable-N) and the island starts fresh; a new game moves such a file
// aside too, as its own save is written at that path. False, with `why` for the lobby's notice,
// when such a file can be neither continued nor moved: nothing is hosted over it.
bool PrepareHosting(Runtime& runtime, bool continued, std::string& why);
// Once the hosted world stands: what PrepareHosting found, on the HUD and in the log (once).
void TellWhatWasFound(Runtime& runtime);

}  // namespace WorldSaves

}  // namespace qs::game
