// Alligators and panthers: melee predators of a home biome. Idle, they grow hungry and then walk
// to random points of their biome; a player who comes close is chased and bitten. The two differ
// in how close they notice and bite, and the panther sprints and hears gunshots
// (network_gator.h, network_panther.h).
#pragma once

#include "game/creatures/network_mob.h"

#include <glm/vec3.hpp>

namespace qs::game {

class NetworkLandPredator : public NetworkMob {
public:
    static constexpr int MIN_HUNGER = 5, MAX_HUNGER = 49;  // ticks idle before a hunt, drawn anew each time
    static constexpr float HUNT_RADIUS = 50;               // units: how far a hunting point may lie
    static constexpr float HUNT_NOTICE = 15;               // units: a hunter notices players this close
    static constexpr float ARRIVED_SQUARED = 9;            // squared units: at its hunting point

    const voxel::BiomeDefinition* huntBiome = nullptr;  // where hunting points are chosen
    std::int32_t damage = 40;                           // of one bite
    float attackDelay = 2;                              // seconds between bites
    glm::vec3 destination{0.0f};                        // the current hunting point
    AudioClipRef attackSoundEffect;
    double lastAttackTime = 0;  // game time of the last bite
    float hunger = 0;      // grows by one on every idle tick and is never reset
    float nextHunger = 0;  // the hunger that starts a hunt

    void InitMob() override;
    void ManageState() override;
    void Disengage(ILivingEntity* entity) override;

    void FindPlayer(float distance);
    void GetRandomHuntTarget();

protected:
    virtual float NoticeDistance() const = 0;     // units: an idle predator notices a player this close
    virtual float BiteRangeSquared() const = 0;   // squared units
    virtual const char* KindName() const = 0;     // for the warning about a missing biome
    // Called on every engaging tick before the rest (the panther's sprint).
    virtual void OnEngagingTick() {}
    virtual void OnIdleTick() {}
    void RegisterAnimationEvents() override;

private:
    void DrawHunger();
    void Engage();
};

}  // namespace qs::game
