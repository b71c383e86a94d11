// A panther: a predator of the jungle that notices players `playerDistanceSensitivity` units away,
// sprints once it chases (the next state change slows it again), bites at 3 units, and goes for
// a player who fires a gun within 50 units.
#pragma once

#include "game/creatures/network_land_predator.h"

namespace qs::game {

class NetworkPanther : public NetworkLandPredator {
public:
    static constexpr float SPRINT_SPEED = 13;           // units per second
    static constexpr float SPRINT_ANGULAR_SPEED = 133;  // degrees per second
    static constexpr float BITE_SQUARED = 9;            // 3 units, squared
    static constexpr float HEARING_SQUARED = 2500;      // 50 units, squared

    float playerDistanceSensitivity = 5;  // units

    void NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) override;

protected:
    float NoticeDistance() const override { return playerDistanceSensitivity; }
    float BiteRangeSquared() const override { return BITE_SQUARED; }
    const char* KindName() const override { return "panther"; }
    void OnEngagingTick() override;
    void OnIdleTick() override;
};

}  // namespace qs::game
