// An alligator: a predator of the swamp that notices players 4 units away and bites at 2.65;
// gunshots mean nothing to it.
#pragma once

#include "game/creatures/network_land_predator.h"

namespace qs::game {

class NetworkGator : public NetworkLandPredator {
public:
    static constexpr float NOTICE = 4;               // units
    static constexpr float BITE_SQUARED = 7.0225f;   // 2.65 units, squared

protected:
    float NoticeDistance() const override { return NOTICE; }
    float BiteRangeSquared() const override { return BITE_SQUARED; }
    const char* KindName() const override { return "alligator"; }
};

}  // namespace qs::game
