// The fuse of a thrown bomb, which is also a dropped item: on the server it explodes when the
// fuse ends or at once when it strikes a character, damaging blocks and everything living
// around it; clients see the blast.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/object.h"
#include "engine/physics/physics_listener.h"
#include "net/networked_component.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace qs {
class GameObject;
}

namespace qs::game {

class ILivingEntity;

class BombExploder : public net::NetworkedComponent, public PhysicsListener {
public:
    static constexpr const char* FUSE = "Explode";  // name of the scheduled explosion

    GameObject* sparks = nullptr;  // the burning fuse
    std::int32_t damageRadius = 5;
    std::int32_t damage = 100;
    AudioClipRef explosionSound;
    bool isArmed = false;
    float countdown = 5;  // seconds of fuse
    Handle<Component> ownerComponent;
    ILivingEntity* owner = nullptr;
    bool hasExploded = false;

    void SetOwner(Component& thrower, ILivingEntity& entity) {
        ownerComponent = &thrower;
        owner = &entity;
    }

    ILivingEntity* Owner() const { return ownerComponent ? owner : nullptr; }

    void Explode();
    // A player picked the bomb up: the fuse stops and it is an ordinary item again.
    void CancelFuse();

    void OnStartServer() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    const net::RemoteCallTable* RemoteCalls() const override;
    void RpcExplode(glm::vec3 position);

private:
    void Strike(Collider& other);
};

}  // namespace qs::game
