// The states of a creature's state machine. Each kind uses the ones its own logic names; every
// change goes through NetworkMob::SwitchState and its one-second spacing.
#pragma once

#include <cstdint>

namespace qs::game {

enum class MobState : std::int32_t {
    Idle = 0,                   // waiting; looks for a player or a reason to move
    EngagingPlayerMelee = 1,    // pursuing the target to strike it at close range
    EngagingPlayerRange = 2,    // keeping distance from the target and shooting (armed humanoids)
    ReturnToStartPosition = 3,  // walking back to where it started
    Flying = 4,                 // circling in the air (parrot)
    Hunting = 5,                // walking to a random point of its home biome (alligator, panther)
    Fleeing = 6,                // running to a random point away from danger (pig)
};

namespace MobStateExtensions {
inline bool InCombat(MobState state) {
    return state == MobState::EngagingPlayerMelee || state == MobState::EngagingPlayerRange;
}
}  // namespace MobStateExtensions

const char* MobStateName(MobState state);

}  // namespace qs::game
