#include "game/objects/network_arrow.h"

#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime.h"
#include "game/objects/network_item.h"
#include "game/world/living_entity.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/network_server.h"

#include <vector>

namespace qs::game {
namespace {

// One scratch list for every arrow: colliders of a shooter are gathered once per shot.
std::vector<Collider*>& ScratchColliders() {
    static thread_local std::vector<Collider*> scratch;
    return scratch;
}

}  // namespace

void NetworkArrow::Start() {
    thisCollider = GetComponent<Collider>();
    if (!isServer()) return;
    if (thisCollider) thisCollider->SetEnabled(true);

    // The shooter's own body never stops its arrow, even when the arrow starts inside it.
    if (ILivingEntity* shooter = Owner(); shooter && thisCollider) {
        PhysicsWorld& physics = PhysicsWorld::Of(runtime());
        std::vector<Collider*>& scratch = ScratchColliders();
        scratch = shooter->GetTransform().gameObject().GetComponentsInChildren<Collider>(true);
        for (Collider* c : scratch)
            if (c != thisCollider) physics.IgnoreCollision(*thisCollider, *c);
        scratch.clear();
    }

    thisRigidbody = &gameObject().AddComponent<Rigidbody>();
    thisRigidbody->mass = 0.1f;
    thisRigidbody->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    thisRigidbody->AddForce(transform().forward() * speed, ForceMode::Impulse);
    thisRigidbody->AddTorque(transform().right() * (speed * -0.1f));
    InvokeRepeating("CheckFall", FALL_CHECK_INTERVAL, FALL_CHECK_INTERVAL, [this] {
        if (transform().position().y < NetworkItem::LOWEST_HEIGHT) net::NetworkServer::For(runtime()).Destroy(gameObject());
    });
}

void NetworkArrow::OnCollisionEnter(const Collision& collision) {
    NetworkDamageTaker* zone =
        collision.collider ? collision.collider->gameObject().GetComponentInChildren<NetworkDamageTaker>() : nullptr;
    const glm::vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
    const glm::vec3 normal = collision.contacts.empty() ? glm::vec3(0) : collision.contacts.front().normal;
    Strike(zone, point, normal);
}

// Hit boxes are triggers: an arrow strikes a character there, and passes through other triggers.
void NetworkArrow::OnTriggerEnter(Collider& other) {
    if (auto* zone = other.GetComponent<NetworkDamageTaker>())
        Strike(zone, other.ClosestPoint(transform().position()), -transform().forward());
}

void NetworkArrow::Strike(NetworkDamageTaker* zone, const glm::vec3& point, const glm::vec3& normal) {
    // Only the first thing struck counts, even when two are touched in one step.
    if (!isServer() || spent) return;
    spent = true;
    Runtime& r = runtime();
    Scene& scene = gameObject().scene();
    GameObject* left = nullptr;
    if (zone) {
        if (WorldState* world = WorldState::Instance(r)) world->CharacterGetDamage(zone, Owner(), damage);
        if (!BloodParticles.empty()) {
            left = r.templates().Instantiate(BloodParticles, scene, point);
            // The normal's components read as Euler degrees: only a scatter of the effect's turn.
            if (left) left->transform().SetEulerAngles(normal);
        }
    } else if (!ArrowPickup.empty()) {
        left = r.templates().Instantiate(ArrowPickup, scene, transform().position(), transform().rotation());
        if (left) left->SetName(NetworkItem::IMPACT_ARROW);
    }
    net::NetworkServer& server = net::NetworkServer::For(r);
    if (left) server.Spawn(*left);
    server.Destroy(gameObject());
}

}  // namespace qs::game
