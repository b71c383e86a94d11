// The number of free respawns a player has left, kept in the preferences so it survives between
// runs. The respawn menu reads and consumes it; the rating prompt adds to it.
#pragma once

#include <cstdint>

namespace qs {
class Preferences;
}

namespace qs::game::FreeRespawnesController {

inline constexpr const char* FREE_SPAWN_KEY = "SpawnKey";

std::int32_t GetFreeSpawns(const Preferences& prefs);
void AddFreeSpawns(Preferences& prefs, std::int32_t count);
void ConsumeFreeSpawn(Preferences& prefs);

}  // namespace qs::game::FreeRespawnesController
