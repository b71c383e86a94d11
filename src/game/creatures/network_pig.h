// A pig: never attacks. It runs from a player who comes close, from whoever hurts it and from a
// gunshot, to random points of its home biome, and walks home once the danger is dead, gone or
// more than 50 units away.
#pragma once

#include "game/creatures/network_mob.h"

#include <glm/vec3.hpp>

namespace qs::game {

class NetworkPig : public NetworkMob {
public:
    static constexpr float NOTICE = 4;              // units: a player this close makes it run
    static constexpr float FLIGHT_RADIUS = 50;      // units: how far a flight point may lie
    static constexpr float ARRIVED_SQUARED = 9;     // squared units: at its flight point
    static constexpr float SAFE_DISTANCE = 50;      // units: danger farther than this is over
    static constexpr float HEARING_SQUARED = 2500;  // 50 units, squared

    const voxel::BiomeDefinition* huntBiome = nullptr;  // where flight points are chosen
    glm::vec3 destination{0.0f};                        // the current flight point

    void InitMob() override;
    void ManageState() override;
    void NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) override;

    void FindPlayer(float distance);
    void FleeToRandomPosition();
};

}  // namespace qs::game
