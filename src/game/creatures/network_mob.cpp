#include "game/creatures/network_mob.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_item.h"
#include "game/startup/yielders.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/network_animator.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/item_definition.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qs::game {

const char* MobStateName(MobState state) {
    switch (state) {
    case MobState::Idle: return "Idle";
    case MobState::EngagingPlayerMelee: return "EngagingPlayerMelee";
    case MobState::EngagingPlayerRange: return "EngagingPlayerRange";
    case MobState::ReturnToStartPosition: return "ReturnToStartPosition";
    case MobState::Flying: return "Flying";
    case MobState::Hunting: return "Hunting";
    case MobState::Fleeing: return "Fleeing";
    }
    return "?";
}

// --- start

void NetworkMob::Start() {
    Runtime& r = runtime();
    env = voxel::VoxelWorld::Instance(r);
    // A copy on a client shows the server's health, which its spawn brought along already.
    if (isServer()) health = maxHealth;
    thisAnimator = gameObject().GetComponentInChildren<Animator>(true);
    thisNetworkAnimator = gameObject().GetComponentInChildren<net::NetworkAnimator>(true);
    thisRigidBody = gameObject().GetComponentInChildren<Rigidbody>(true);
    if (thisRigidBody) thisRigidBody->isKinematic = true;
    thisAudioSource = gameObject().GetComponentInChildren<AudioSource>(true);
    for (Collider* c : gameObject().GetComponents<Collider>())
        if (!c->isTrigger) bodyCollider = c;
    if (bodyCollider) bodyCollider->SetEnabled(!isAlive());
    agent = gameObject().GetComponentInChildren<NavAgent>(true);
    initialPosition = transform().position();
    RegisterAnimationEvents();
    InitMob();
    if (!isServer()) {
        // Clients show what the server decides: no tick, no walking, no own motion.
        if (agent) agent->SetEnabled(false);
        // A body that died before this copy came into view lies dead (its death trigger is past).
        if (!isAlive() && thisAnimator) thisAnimator->Play(DEAD_STATE);
        SetEnabled(false);
        return;
    }
    if (WorldState* world = WorldState::Instance(r)) world->RegisterMob(*this);
    if (!thisRigidBody) {
        thisRigidBody = &gameObject().AddComponent<Rigidbody>();
        thisRigidBody->isKinematic = true;
    }
    isReady = false;
    if (usesNavMesh) StartCoroutine(WaitForNavigation());
    else StartTicking();
}

bool NetworkMob::ChunkReady() const {
    if (!env) return false;
    const glm::vec3 at = transform().position();
    voxel::Chunk* chunk = env->GetChunkAt(glm::dvec3(at) - glm::dvec3(env->pivotOffset.x, 0, env->pivotOffset.z), true);
    return chunk && chunk->generated && env->IsChunkRendered(*chunk) && chunk->navigable;
}

Routine NetworkMob::WaitForNavigation() {
    while (!ChunkReady()) co_await Yielders::Of(runtime()).Seconds(NAVIGATION_RETRY);
    if (!agent) agent = &gameObject().AddComponent<NavAgent>();
    agent->height = navigationHeight;
    agent->SetEnabled(true);
    while (!agent->isOnNavMesh()) co_await Yielders::Of(runtime()).Seconds(NAVIGATION_RETRY);
    StartTicking();
}

void NetworkMob::StartTicking() {
    isReady = true;
    // A random first delay spreads the ticks of creatures spawned together over the interval.
    const float first = runtime().random().Value() * updateInterval;
    InvokeRepeating("DoSomething", first, updateInterval, [this] { DoSomething(); });
}

void NetworkMob::InitMob() {
    // Creatures move by their agent or their own motion, never by their clips.
    if (thisAnimator) thisAnimator->applyRootMotion = false;
}

void NetworkMob::RegisterAnimationEvents() {
    // Every kind shares the creature animator, whose attack also marks the bow's reload; only
    // the armed kinds have a bow to load (the others would warn about it once each).
    AddAnimationEvent("AttackStartEvent", [] {});
    AddAnimationEvent("AttackHitEvent", [] {});
    AddAnimationEvent("LoadArrow", [] {});
    AddAnimationEvent("HitEvent", [this] { PlayOnce(hitSoundEffect); });
    AddAnimationEvent("DeathEvent", [this] { PlayOnce(deathSoundEffect); });
}

void NetworkMob::OnStopServer() {
    CancelInvoke();
    StopAllCoroutines();
}

void NetworkMob::OnDestroy() {
    if (!isServer()) return;
    if (WorldState* world = WorldState::Instance(runtime())) world->UnregisterMob(*this);
}

// --- the state machine

void NetworkMob::SwitchState(MobState newState) {
    if (newState == mobState) return;
    const double now = runtime().clock().time();
    // Dropped, not queued. The tick and the spacing are both a second: a change asked for on the
    // next tick must not fall to the rounding of summed frame times.
    if (now - lastStateChange < STATE_SPACING - TIME_TOLERANCE) return;
    lastStateChange = now;
    mobState = newState;
    switch (newState) {
    case MobState::Idle: SetAnimatorSpeed(0); break;
    case MobState::EngagingPlayerMelee:
    case MobState::Fleeing: SetAnimatorSpeed(1); break;
    case MobState::EngagingPlayerRange:
    case MobState::ReturnToStartPosition:
    case MobState::Hunting: SetAnimatorSpeed(0.5f); break;
    case MobState::Flying: break;
    }
    if (agent) {
        agent->speed = AGENT_SPEED;
        agent->angularSpeed = AGENT_ANGULAR_SPEED;
    }
    ManageState();
}

void NetworkMob::MoveTo(const glm::vec3& destination) {
    if (agent && agent->isActiveAndEnabled() && agent->isOnNavMesh()) agent->SetDestination(destination);
}

bool NetworkMob::targetIsValid() const { return target.Get() != nullptr; }

bool NetworkMob::CheckDistance() const {
    ILivingEntity* t = target.Get();
    if (!t) return false;
    return SquaredDistanceTo(t->GetTransform().position() + glm::vec3(0, 1, 0)) <= maxMeleeDamageDistance * maxMeleeDamageDistance;
}

void NetworkMob::DoSomething() {
    if (health.get() <= 0) {
        CancelInvoke();
        return;
    }
    ManageState();
}

void NetworkMob::NotifyLoudSound(const glm::vec3&, ILivingEntity*) { QS_SERVER_ONLY(runtime()); }

// --- damage and death

void NetworkMob::ReceiveDamage(ILivingEntity* attacker, int damage) {
    if (health.get() <= 0) return;
    // In 64 bits: no hit, however large, wraps a creature's health around.
    const std::int64_t left = static_cast<std::int64_t>(health.get()) - damage;
    // Hit before it is ready (still waiting for navigation data), a creature dies at once.
    health = isReady ? static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX)) : 0;
    if (health.get() > 0) {
        FireTrigger(AnimationKeyword::Get().Hit);
        target.Set(attacker);
        SwitchState(MobState::EngagingPlayerMelee);
        return;
    }
    Die();
}

void NetworkMob::Die() {
    FireTrigger(AnimationKeyword::Get().Death);
    CancelInvoke();
    if (bodyCollider) bodyCollider->SetEnabled(true);
    if (thisRigidBody) {
        thisRigidBody->isKinematic = false;  // the body falls
        thisRigidBody->WakeUp();
    }
    if (agent) agent->SetEnabled(false);
    DropLoot();
    StartCoroutine(BecomeDust());
}

void NetworkMob::DropLoot() {
    Runtime& r = runtime();
    if (loot.empty()) return;
    const ItemDrops& drops = ItemDrops::Of(r);
    for (const Loot& row : loot) {
        const int amount = DrawLootRow(row, r.random());
        if (amount <= 0) continue;
        const float degrees = r.random().Value() * 360.0f;
        const glm::vec3 offset = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, LOOT_DISTANCE);
        const glm::vec3 at = transform().position() + offset + glm::vec3(0, LOOT_RAISE, 0);
        GameObject* dropped = drops.DropItem(row.item, at, transform().rotation());
        if (!dropped) {
            // One row the world cannot drop does not take the rows after it along.
            r.log().Warning("{} loot {} cannot be dropped: the item has no world template", screenName, row.item->name);
            continue;
        }
        if (auto* item = dropped->GetComponent<NetworkItem>()) item->quantity = static_cast<float>(amount);
        net::NetworkServer::For(r).Spawn(*dropped);
    }
}

Routine NetworkMob::BecomeDust() {
    co_await Yielders::Of(runtime()).Seconds(DUST_DELAY);
    if (!thisRigidBody) co_return;
    thisRigidBody->isKinematic = true;
    for (int frame = 0; frame < DUST_FRAMES; ++frame) {
        const float dt = static_cast<float>(runtime().clock().deltaTime());
        transform().SetPosition(transform().position() - glm::vec3(0, dt, 0));
        co_await WaitForNextFrame{};
    }
    net::NetworkServer::For(runtime()).Destroy(gameObject());
}

// --- ILivingEntity

float NetworkMob::GetHealthPercentage() const {
    if (maxHealth <= 0) return 0;
    return std::clamp(static_cast<float>(health.get()) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

Transform& NetworkMob::GetTransform() { return transform(); }

// --- shared steps

float NetworkMob::SquaredDistanceTo(const glm::vec3& point) const {
    const glm::vec3 d = point - transform().position();
    return glm::dot(d, d);
}

glm::vec3 NetworkMob::ApproachPoint(const glm::vec3& point) const {
    const glm::vec3 back = transform().position() - point;
    const float length = glm::length(back);
    if (!(length > 1e-4f)) return point;
    return point + back / length * APPROACH_DISTANCE;
}

IPlayer* NetworkMob::NearestPlayer() const {
    WorldState* world = WorldState::Instance(runtime());
    return world ? world->GetNearestPlayer(transform().position()) : nullptr;
}

void NetworkMob::DropTargetAndGoHome(ILivingEntity* entity) {
    if (!target.Is(entity)) return;
    target.Reset();
    SwitchState(MobState::ReturnToStartPosition);
}

void NetworkMob::StrikeAfter(double& last, float delay, int damage) {
    const double now = runtime().clock().time();
    if (now - last <= delay) return;
    last = now;
    FireTrigger(AnimationKeyword::Get().Attack);
    Invoke("DamageTarget", STRIKE_DELAY, [this, damage] { DamageTarget(damage); });
}

void NetworkMob::DamageTarget(int damage) {
    ILivingEntity* victim = target.Get();
    WorldState* world = WorldState::Instance(runtime());
    if (!victim || !world) return;
    auto* zone = victim->GetTransform().gameObject().GetComponentInChildren<NetworkDamageTaker>(true);
    if (zone) world->MobDamagesPlayer(zone, this, damage);
}

bool NetworkMob::RandomPointInBiome(const voxel::BiomeDefinition* biome, float radius, glm::vec3& point) const {
    if (!biome || !env) return false;
    const glm::dvec3 pivot(env->pivotOffset.x, 0, env->pivotOffset.z);
    Random& random = runtime().random();
    for (int i = 0; i < RANDOM_POINT_TRIES; ++i) {
        const glm::vec3 candidate = transform().position() + random.InsideUnitSphere() * radius;
        const glm::dvec3 at = glm::dvec3(candidate) - pivot;
        if (env->GetBiome(at) != biome) continue;
        point = {candidate.x, static_cast<float>(env->GetTerrainHeight(at, false)), candidate.z};
        return true;
    }
    return false;
}

void NetworkMob::SteerTowards(const glm::vec3& direction, float maxDegrees) {
    const float length = glm::length(direction);
    if (!(length > 1e-5f) || !(maxDegrees > 0)) return;
    const glm::vec3 want = direction / length;
    // Straight up or down has no "up" to keep: turn about the sideways axis instead.
    const glm::vec3 up = std::abs(want.y) > 0.999f ? transform().right() : glm::vec3(0, 1, 0);
    const glm::quat goal = glm::quatLookAtLH(want, up);
    const glm::quat from = transform().rotation();
    const float angle = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(from, goal)))));
    if (!(angle > 1e-3f)) return;
    transform().SetRotation(glm::normalize(glm::slerp(from, goal, std::min(1.0f, maxDegrees / angle))));
}

void NetworkMob::Vanish() {
    if (gameObject().isDestroyed()) return;
    CancelInvoke();
    net::NetworkServer::For(runtime()).Destroy(gameObject());
}

void NetworkMob::SetAnimatorSpeed(float speed) {
    const AnimatorKey& key = AnimationKeyword::Get().Speed;
    if (thisNetworkAnimator) thisNetworkAnimator->SetFloat(key.name, speed);
    else if (thisAnimator) thisAnimator->SetFloat(key.id, speed);
}

void NetworkMob::FireTrigger(const AnimatorKey& key) {
    if (thisNetworkAnimator) thisNetworkAnimator->SetTrigger(key.name);
    else if (thisAnimator) thisAnimator->SetTrigger(key.id);
}

bool NetworkMob::SoundsPlayHere() const { return net::NetworkClient::For(runtime()).active(); }

void NetworkMob::PlayOnce(const AudioClipRef& clip) {
    if (clip && thisAudioSource && SoundsPlayHere()) thisAudioSource->PlayOneShot(clip);
}

}  // namespace qs::game
