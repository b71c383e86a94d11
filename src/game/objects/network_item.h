// Anything lying in the world that a player can pick up: a broken block, loot, a thrown item, an
// arrow stuck in the ground. The server simulates its fall and hands it to the first living
// player who touches it; clients only see its replicated position and what it is.
#pragma once

#include "engine/object.h"
#include "engine/physics/physics_listener.h"
#include "net/networked_component.h"
#include "voxel/item_definition.h"

#include <glm/vec3.hpp>

#include <string>

namespace qs {
class Rigidbody;
class SphereCollider;
}  // namespace qs

namespace qs::game {

class IPlayer;

class NetworkItem : public net::NetworkedComponent, public PhysicsListener {
public:
    static constexpr float PICK_UP_END_DISTANCE_SQR = 0.1f;  // squared metres: delivered this close
    static constexpr float PICKUP_DELAY = 0.75f;             // seconds before the pickup zone opens
    static constexpr float LOWEST_HEIGHT = -1000;            // metres: below this an item is gone

    Handle<Component> currentNetworkPlayerOwner;  // liveness of the picker
    IPlayer* currentNetworkPlayer = nullptr;      // the picker, set on the server
    const voxel::ItemDefinition* itemDefinition = nullptr;

    // --- synchronised state; declaration order is the wire order
    net::SyncField<std::string> voxelTypeName{this, ""};
    net::SyncField<float> quantity{this, 1};

    glm::vec3 initialVelocity{0, 0, 0};  // metres per second, given to the body at server start
    SphereCollider* itemPickerTriggerCollider = nullptr;
    Rigidbody* rb = nullptr;

    void ActivatePickupTrigger();
    void DestroySelf();

    void Start() override;
    void Update() override;
    void OnStartClient() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace qs::game
