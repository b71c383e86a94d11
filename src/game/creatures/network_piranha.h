// A piranha: a short-lived water hunter. It swims straight for the nearest player by its own
// motion (no agent), bites while the player is in deep water, gives up a player who wades into
// shallow water, and removes itself when it has nobody to chase, its prey got away, or it has
// swum home.
#pragma once

#include "game/creatures/network_mob.h"

#include <glm/vec3.hpp>

namespace qs::game {

class NetworkPiranha : public NetworkMob {
public:
    static constexpr float BITE_SQUARED = 8;    // squared units: close enough to bite
    static constexpr float SHALLOW_WATER = 2;   // units of water depth it will not chase into
    static constexpr float HOME_SQUARED = 3;    // squared units: back at its start, it vanishes

    float speed = 10;        // units per second
    float steerSpeed = 20;   // degrees per second
    std::int32_t damage = 10;
    float attackDelay = 3;   // seconds between bites
    AudioClipRef attackSoundEffect;
    double lastAttackTime = 0;  // game time of the last bite
    glm::vec3 destination{0.0f};

    void ManageState() override;
    void Disengage(ILivingEntity* entity) override { DropTargetAndGoHome(entity); }
    void IncreaseScore(int) override {}
    // Its own motion, on the server while alive, ready and not idle.
    void Update() override;

protected:
    void RegisterAnimationEvents() override;

private:
    void Chase();
};

}  // namespace qs::game
