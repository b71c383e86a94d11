#include "game/world/creature_census.h"

#include "engine/log.h"
#include "game/startup/debug_tools.h"

namespace qs::game {

bool RoomForCreature(CreatureCensus& own, CreatureCensus& all, const CreatureLimits& limits, const std::string& spawner,
                     Log& log, bool& atCap) {
    const int mine = own.Living(), everyone = all.Living();
    if (mine < limits.perSpawner && everyone < limits.total) {
        atCap = false;
        return true;
    }
    DebugTools::Log(fmt::format("Spawner {} skips a spawn: {} of its own and {} in all are alive", spawner, mine, everyone));
    if (!atCap)
        log.Info("Spawner {} stops spawning at {} living creatures of its own and {} in all (caps {} and {})", spawner, mine,
                 everyone, limits.perSpawner, limits.total);
    atCap = true;
    return false;
}

}  // namespace qs::game
