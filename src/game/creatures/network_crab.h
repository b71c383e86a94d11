// A crab: guards its spot on the beach and pinches a player who comes within 4 units, then walks
// back to where it started.
#pragma once

#include "game/creatures/network_mob.h"

namespace qs::game {

class NetworkCrab : public NetworkMob {
public:
    static constexpr float NOTICE_SQUARED = 16;  // 4 units, squared
    static constexpr float PINCH_SQUARED = 8;    // squared units: close enough to pinch

    std::int32_t damage = 10;
    float attackDelay = 3;  // seconds between pinches
    AudioClipRef attackSoundEffect;
    double lastAttackTime = 0;  // game time of the last bite

    void ManageState() override;
    void Disengage(ILivingEntity* entity) override { DropTargetAndGoHome(entity); }

protected:
    void RegisterAnimationEvents() override;
};

}  // namespace qs::game
