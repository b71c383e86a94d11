// A parrot: never attacks. It flies a circle of `flyRadius` around where it started, high above
// the ground, by its own motion (no agent); the point it steers for goes round once every 360
// seconds of game time.
#pragma once

#include "game/creatures/network_mob.h"

#include <glm/vec3.hpp>

namespace qs::game {

class NetworkParrot : public NetworkMob {
public:
    static constexpr float ALTITUDE_CHECK = 3;  // seconds between two looks at the ground below

    float maxAltitude = 50;  // units above the ground (water counted)
    float flySpeed = 60;     // horizontal speed factor, units per second
    float ascendSpeed = 20;  // vertical speed factor, units per second
    float steerSpeed = 30;   // degrees per second
    float flyRadius = 100;   // units around the start
    double lastAltitudeCheckTime = 0;  // game time
    float targetAltitude = 0;
    glm::vec3 flyDirection{1, 1, 1};

    void ManageState() override;
    // Its own motion, on the server while alive and ready.
    void Update() override;

private:
    void Fly();
};

}  // namespace qs::game
