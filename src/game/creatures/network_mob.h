// The base of every creature. All decisions are the server's: a start routine waits until the
// creature can walk (its chunk grown and navigable), then a state tick every `updateInterval`
// seconds runs the kind's state machine (ManageState); health changes only on the server, and
// death drops the loot table's draw as dropped items and lets the body sink away. Clients see a
// creature through its synchronised `health`, its replicated pose and its animator; there the
// behaviour switches itself off after its start. Each kind's own logic is in its own class.
#pragma once

#include "engine/animation/animation_event_receiver.h"
#include "engine/audio/audio_clip.h"
#include "engine/routine.h"
#include "game/creatures/mob_state.h"
#include "game/objects/loot.h"
#include "game/world/animation_keyword.h"
#include "game/world/entity_ref.h"
#include "game/world/living_entity.h"
#include "net/networked_component.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
class Animator;
class Collider;
class AudioSource;
class NavAgent;
class Rigidbody;
}  // namespace qs
namespace qs::net {
class NetworkAnimator;
}
namespace qs::voxel {
struct BiomeDefinition;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

class NetworkDamageTaker;

class NetworkMob : public net::NetworkedComponent, public ICreature, public AnimationEventReceiver {
public:
    static constexpr float STATE_SPACING = 1;        // seconds between two accepted state changes
    static constexpr double TIME_TOLERANCE = 1e-6;   // seconds of rounding in summed frame times
    static constexpr float NAVIGATION_RETRY = 1;     // seconds between two looks for navigation data
    static constexpr float DUST_DELAY = 10;          // seconds a dead body lies before it sinks
    static constexpr int DUST_FRAMES = 100;          // frames it sinks for, one unit per second
    static constexpr float AGENT_SPEED = 3.5f;       // units per second after every state change
    static constexpr float AGENT_ANGULAR_SPEED = 120;  // degrees per second
    static constexpr float LOOT_DISTANCE = 2;        // units from the body a loot item drops
    static constexpr float LOOT_RAISE = 0.5f;        // units above the feet, so it falls onto the ground
    static constexpr float APPROACH_DISTANCE = 2;    // units short of the target a chaser stops
    static constexpr float HOME_DISTANCE = 1;        // units from the start point that count as home
    static constexpr int RANDOM_POINT_TRIES = 100;   // draws for a point in the home biome
    static constexpr float STRIKE_DELAY = 0.5f;      // seconds from a strike's start to its blow
    static constexpr const char* DEAD_STATE = "Dead";  // the animator's state of a body lying dead

    // --- configuration (template)
    float updateInterval = 1;  // seconds between state ticks
    std::int32_t maxHealth = 100;
    std::int32_t scoreByKill = 100;
    std::int32_t scoreByHit = 10;

    // --- synchronised state; declaration order is the wire order
    net::SyncField<std::int32_t> health{this, 100};

    std::vector<Loot> loot;  // drawn once at death; may be empty
    std::string screenName = "Mob";
    MobState mobState = MobState::Idle;
    EntityRef target;  // whom it pursues, flees from or fights
    float maxEngageDistance = 50;       // units: a pursued target farther than this is given up
    float maxMeleeDamageDistance = 3.5f;  // units: a delayed blow lands only this close (CheckDistance)
    float maxEngageMeleeDistance = 10;  // units: melee inside, ranged outside (armed humanoids)
    bool usesNavMesh = false;           // walks with a navigation agent, so waits for navigation data
    int navigationHeight = 2;           // voxels of room the walker needs
    std::string userTag;
    glm::vec3 initialPosition{0.0f};    // home, and the centre of a parrot's circle
    AudioClipRef hitSoundEffect, deathSoundEffect;

    // --- found at start
    Animator* thisAnimator = nullptr;
    net::NetworkAnimator* thisNetworkAnimator = nullptr;
    Rigidbody* thisRigidBody = nullptr;
    // The solid box a dead body falls and rests on; switched off while the creature lives, since
    // only its hit boxes meet weapons and it walks by its agent, not by physics.
    Collider* bodyCollider = nullptr;
    NavAgent* agent = nullptr;
    voxel::VoxelWorld* env = nullptr;
    AudioSource* thisAudioSource = nullptr;
    bool isReady = false;        // the start routine has finished on the server
    double lastStateChange = 0;  // game time of the last accepted state change

    // --- the state machine (server)
    // Drops requests less than a second after the last change; otherwise runs the new state at once.
    void SwitchState(MobState newState);
    // Walks there when it has an agent that stands on navigation data; otherwise does nothing.
    void MoveTo(const glm::vec3& destination);
    bool targetIsValid() const;
    // The target's position raised by one unit is within maxMeleeDamageDistance.
    bool CheckDistance() const;
    // The state tick: stops every pending call of a dead creature, else runs ManageState.
    void DoSomething();
    void DropLoot();
    Routine BecomeDust();

    // --- what the kinds override
    virtual void InitMob();
    virtual void ManageState() = 0;
    void Disengage(ILivingEntity*) override {}
    void IncreaseScore(int) override {}
    void NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) override;

    // --- ILivingEntity, once for every kind
    void ReceiveDamage(ILivingEntity* attacker, int damage) final;
    bool isAlive() const final { return health.get() > 0; }
    float GetHealthPercentage() const final;
    Transform& GetTransform() final;
    std::string GetScreenName() const final { return screenName; }
    int GetScoreByHit() const final { return scoreByHit; }
    int GetScoreByKill() const final { return scoreByKill; }

    void Start() override;
    void OnDestroy() override;
    // No tick, blow or sinking runs on after the server stops (the rest of its last frame).
    void OnStopServer() override;

protected:
    // Steps several kinds share.
    float SquaredDistanceTo(const glm::vec3& point) const;
    // The point `APPROACH_DISTANCE` short of `point`, on the way from it to the creature.
    glm::vec3 ApproachPoint(const glm::vec3& point) const;
    // The nearest registered player, alive or dead; null when there is none.
    IPlayer* NearestPlayer() const;
    // Clears the target and walks home when `entity` is the one it pursues (the fighting kinds).
    void DropTargetAndGoHome(ILivingEntity* entity);
    // A creature hit on the target's first hit box (the world's route for creature blows).
    void DamageTarget(int damage);
    // A bite or pinch at close range: starts the attack and its blow `STRIKE_DELAY` later, once
    // `delay` seconds have passed since `last` (the kind's own record of its last attack).
    void StrikeAfter(double& last, float delay, int damage);
    // A point within `radius` of the creature whose biome is `biome`, with its height on the
    // ground; false when the draws found none (or there is no biome or world).
    bool RandomPointInBiome(const voxel::BiomeDefinition* biome, float radius, glm::vec3& point) const;
    // Turns the creature's forward axis toward `direction` by at most `maxDegrees` (own motion of
    // swimmers and fliers).
    void SteerTowards(const glm::vec3& direction, float maxDegrees);
    // Removes the creature from the server and every client (a piranha that gives up).
    void Vanish();
    void SetAnimatorSpeed(float speed);
    void FireTrigger(const AnimatorKey& key);
    // Sounds play only where someone hears them: not on a server without a client of its own.
    void PlayOnce(const AudioClipRef& clip);
    bool SoundsPlayHere() const;
    // Registers the animation events every kind has (hit and death sounds); kinds add their own.
    virtual void RegisterAnimationEvents();
    bool OnServerAndReady() const { return isServer() && isReady && isAlive(); }

private:
    Routine WaitForNavigation();
    void StartTicking();
    bool ChunkReady() const;
    void Die();
};

}  // namespace qs::game
