// Anything lying in the world that a player can pick up: a broken block, loot, a thrown item, an
// arrow stuck in the ground. The server simulates its fall and hands it to the first living
// player who touches it; clients only see its replicated position and what it is.
#pragma once

#include "engine/object.h"
#include "engine/physics/physics_listener.h"
#include "game/world/living_entity.h"
#include "net/networked_component.h"
#include "voxel/item_definition.h"

#include <glm/vec3.hpp>

#include <string>

namespace qs {
class Rigidbody;
class SphereCollider;
}  // namespace qs

namespace qs::game {

class NetworkItem : public net::NetworkedComponent, public PhysicsListener, public IInteractable {
public:
    static constexpr float PICK_UP_END_DISTANCE_SQR = 0.1f;  // squared metres: delivered this close
    static constexpr float PICKUP_DELAY = 0.75f;             // seconds before the pickup zone opens
    static constexpr float LOWEST_HEIGHT = -1000;            // metres: below this an item is gone
    // Dropped items lie on a layer of their own, which bodies walk through, block placement
    // ignores and weapon rays pass: a pickup zone must not shield the block an item lies on.
    static constexpr int LAYER = 10;
    static constexpr float FLIGHT_RATE = 10;                 // share of the way to the picker per second
    static constexpr float PICKER_RAISE = 1;                 // metres above the picker's feet it flies to
    static constexpr const char* IMPACT_ARROW = "ImpactArrow";  // name of an arrow stuck where it struck

    Handle<Component> currentNetworkPlayerOwner;  // liveness of the picker
    IPlayer* currentNetworkPlayer = nullptr;      // the picker, set on the server
    const voxel::ItemDefinition* itemDefinition = nullptr;

    // --- synchronised state; declaration order is the wire order
    net::SyncField<std::string> voxelTypeName{this, ""};
    net::SyncField<float> quantity{this, 1};

    glm::vec3 initialVelocity{0, 0, 0};  // metres per second, given to the body at server start
    SphereCollider* itemPickerTriggerCollider = nullptr;
    Rigidbody* rb = nullptr;

    // The texture name under which the client finds a block's icon.
    static std::string IconTexture(const std::string& icon) { return icon.empty() ? icon : "icons/" + icon; }
    // What the picker is told it got: the voxel type's name for a block, else the item's own.
    std::string WireName() const;

    void ActivatePickupTrigger();
    void DestroySelf();

    void Start() override;
    void Update() override;
    void OnStartClient() override;
    void OnTriggerEnter(Collider& other) override;
    // The interact key: the item comes to `player` as if it had touched it, once it may be picked up.
    bool Interact(IPlayer& player) override;

private:
    IPlayer* Picker() const { return currentNetworkPlayerOwner ? currentNetworkPlayer : nullptr; }
    void Deliver();
    bool StartFlightTo(IPlayer& player);
    void DropAgain();
};

}  // namespace qs::game
