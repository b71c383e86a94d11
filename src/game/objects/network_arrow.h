// A shot arrow: a physics body pushed forward once on the server, which damages the first hit
// box it strikes or, striking anything else, becomes an arrow lying on the ground.
#pragma once

#include "engine/object.h"
#include "engine/physics/physics_listener.h"
#include "net/networked_component.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace qs {
class Collider;
class Rigidbody;
}  // namespace qs

namespace qs::game {

class ILivingEntity;
class NetworkDamageTaker;

class NetworkArrow : public net::NetworkedComponent, public PhysicsListener {
public:
    static constexpr float FALL_CHECK_INTERVAL = 5;  // seconds between two looks for a fallen arrow

    float speed = 2.5f;  // impulse along the arrow's forward axis
    std::int32_t damage = 20;
    Collider* thisCollider = nullptr;
    Rigidbody* thisRigidbody = nullptr;  // server only
    Handle<Component> ownerComponent;    // liveness of the owner
    ILivingEntity* owner = nullptr;      // the shooter; earns the hit's score
    bool spent = false;
    std::string ArrowPickup;     // template of the arrow left lying where it struck
    std::string BloodParticles;  // template of the effect where it struck a character

    void SetOwner(Component& shooter, ILivingEntity& entity) {
        ownerComponent = &shooter;
        owner = &entity;
    }

    ILivingEntity* Owner() const { return ownerComponent ? owner : nullptr; }

    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Strike(NetworkDamageTaker* zone, const glm::vec3& point, const glm::vec3& normal);
};

}  // namespace qs::game
