#include "game/objects/network_item.h"

#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/objects/bomb_exploder.h"
#include "game/world/living_entity.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/content_catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs::game {

std::string NetworkItem::WireName() const {
    if (!itemDefinition) return voxelTypeName.get();
    if (itemDefinition->category == voxel::ItemCategory::Voxel)
        return itemDefinition->voxelType ? itemDefinition->voxelType->name : voxelTypeName.get();
    return itemDefinition->name;
}

void NetworkItem::ActivatePickupTrigger() {
    // An item already on its way to a picker stays closed.
    if (Picker()) return;
    if (itemPickerTriggerCollider) itemPickerTriggerCollider->SetEnabled(true);
}

void NetworkItem::DestroySelf() {
    QS_SERVER_ONLY(runtime());
    net::NetworkServer::For(runtime()).Destroy(gameObject());
}

void NetworkItem::Start() {
    rb = gameObject().GetComponentInChildren<Rigidbody>(true);
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(runtime());
    const voxel::VoxelDefinition* voxel = voxelTypeName.get().empty() ? nullptr : content.Voxel(voxelTypeName.get());
    // A client knows a block item only by its voxel type's name.
    if (!itemDefinition && voxel) itemDefinition = content.BlockItem(*voxel);
    if (voxel && itemDefinition && itemDefinition->category == voxel::ItemCategory::Voxel)
        if (auto* renderer = gameObject().GetComponentInChildren<Renderer>(true))
            renderer->material().mainTexture = IconTexture(voxel->icon);

    if (!isServer()) {
        // Clients do not simulate the fall; they follow the server's replicated pose.
        if (rb) Destroy(rb);
        rb = nullptr;
        SetEnabled(false);
        return;
    }
    if (rb) rb->velocity = initialVelocity;
    for (SphereCollider* sphere : gameObject().GetComponentsInChildren<SphereCollider>(true)) {
        if (!sphere->isTrigger) continue;
        itemPickerTriggerCollider = sphere;
        sphere->SetEnabled(false);
    }
    Invoke("ActivatePickupTrigger", PICKUP_DELAY, [this] { ActivatePickupTrigger(); });
}

void NetworkItem::OnStartClient() {
    if (isServer()) {
        // The host's own copy is the server's object, which must keep its body.
    } else if (auto* body = gameObject().GetComponentInChildren<Rigidbody>(true)) {
        // Held still until Start removes it, so no physics step moves a copy off the server's pose.
        body->isKinematic = true;
    }
    if (gameObject().name() == IMPACT_ARROW)
        if (auto* audio = gameObject().GetComponentInChildren<AudioSource>(true)) audio->Play();
}

void NetworkItem::OnTriggerEnter(Collider& other) {
    // The zone is the only way in: a hit box brushing the item's solid collider before the zone
    // opens does not count, and neither does a second toucher once someone has it.
    if (!isServer() || currentNetworkPlayer || !itemPickerTriggerCollider || !itemPickerTriggerCollider->enabled())
        return;
    Transform* root = other.transform().root();
    IPlayer* player = root ? root->gameObject().GetComponentInChildren<IPlayer>() : nullptr;
    if (player) StartFlightTo(*player);
}

bool NetworkItem::Interact(IPlayer& player) {
    if (!isServer() || currentNetworkPlayer || !itemPickerTriggerCollider || !itemPickerTriggerCollider->enabled()) return false;
    return StartFlightTo(player);
}

bool NetworkItem::StartFlightTo(IPlayer& player) {
    if (!player.isAlive()) return false;
    auto* playerComponent = dynamic_cast<Component*>(&player);
    if (!playerComponent) return false;
    currentNetworkPlayer = &player;
    currentNetworkPlayerOwner = playerComponent;
    itemPickerTriggerCollider->SetEnabled(false);
    // It flies now: no body, and nothing solid that could shove the picker on the way.
    if (rb) Destroy(rb);
    rb = nullptr;
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true))
        if (!c->isTrigger) c->SetEnabled(false);
    // A bomb in a player's hands no longer burns.
    if (auto* bomb = GetComponent<BombExploder>()) bomb->CancelFuse();
    return true;
}

void NetworkItem::Update() {
    if (!isServer()) return;
    const glm::vec3 position = transform().position();
    if (position.y < LOWEST_HEIGHT) {
        DestroySelf();
        return;
    }
    if (!itemDefinition) {
        runtime().log().Warning("Item not set on NetworkItem.");
        DestroySelf();
        return;
    }
    if (!currentNetworkPlayer) return;
    IPlayer* picker = Picker();
    if (!picker) {
        DropAgain();
        return;
    }
    const glm::vec3 target = picker->GetTransform().position() + glm::vec3(0, PICKER_RAISE, 0);
    const glm::vec3 difference = target - position;
    const float before = glm::dot(difference, difference);
    const float share = std::clamp(FLIGHT_RATE * static_cast<float>(runtime().clock().deltaTime()), 0.0f, 1.0f);
    transform().SetPosition(position + difference * share);
    if (before < PICK_UP_END_DISTANCE_SQR) Deliver();
}

void NetworkItem::Deliver() {
    IPlayer* picker = Picker();
    currentNetworkPlayer = nullptr;
    currentNetworkPlayerOwner.Reset();
    const float q = quantity.get();
    // The quantity is the server's own, but an int conversion of a huge or broken float is undefined.
    const int amount = std::isfinite(q) ? static_cast<int>(std::clamp(q, 0.0f, static_cast<float>(std::numeric_limits<int>::max() / 2)))
                                        : 0;
    if (picker) picker->AddItem(amount, itemDefinition->category, WireName());
    DestroySelf();
}

// The picker left the game while the item flew to it: it falls again and waits for the next one.
void NetworkItem::DropAgain() {
    currentNetworkPlayer = nullptr;
    currentNetworkPlayerOwner.Reset();
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true))
        if (!c->isTrigger) c->SetEnabled(true);
    rb = &gameObject().AddComponent<Rigidbody>();
    Invoke("ActivatePickupTrigger", PICKUP_DELAY, [this] { ActivatePickupTrigger(); });
}

}  // namespace qs::game
