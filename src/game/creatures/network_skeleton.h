// A skeleton: an armed humanoid that strikes only once its weapon's delay has passed, and whose
// blow lands wherever the target has gone during the swing.
#pragma once

#include "engine/runtime.h"
#include "game/creatures/network_armed_humanoid.h"

namespace qs::game {

class NetworkSkeleton : public NetworkArmedHumanoid {
public:
    void IncreaseScore(int) override {}

protected:
    bool StrikesNow() const override {
        return runtime().clock().time() - lastAttackTime > currentWeaponHitDelay;
    }
    bool BlowLandsAnyDistance() const override { return true; }
};

}  // namespace qs::game
