// A cannibal: an armed humanoid that strikes on every tick it is close enough, and whose blow
// misses when the target has stepped out of reach during the swing.
#pragma once

#include "game/creatures/network_armed_humanoid.h"

namespace qs::game {

class NetworkCannibal : public NetworkArmedHumanoid {
protected:
    bool StrikesNow() const override { return true; }
    bool BlowLandsAnyDistance() const override { return false; }
};

}  // namespace qs::game
