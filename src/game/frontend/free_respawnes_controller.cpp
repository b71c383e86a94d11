#include "game/frontend/free_respawnes_controller.h"

#include "engine/preferences.h"

namespace qs::game::FreeRespawnesController {

std::int32_t GetFreeSpawns(const Preferences& prefs) { return prefs.GetInt(FREE_SPAWN_KEY, 0); }

void AddFreeSpawns(Preferences& prefs, std::int32_t count) {
    prefs.SetInt(FREE_SPAWN_KEY, count + GetFreeSpawns(prefs));
}

void ConsumeFreeSpawn(Preferences& prefs) {
    const std::int32_t current = GetFreeSpawns(prefs);
    if (current > 0) prefs.SetInt(FREE_SPAWN_KEY, current - 1);
}

}  // namespace qs::game::FreeRespawnesController
