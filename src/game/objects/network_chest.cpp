#include "game/objects/network_chest.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/runtime.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_item.h"
#include "game/startup/yielders.h"
#include "game/world/animation_keyword.h"
#include "game/world/living_entity.h"
#include "net/network_animator.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "voxel/item_definition.h"

#include <glm/gtc/quaternion.hpp>

namespace qs::game {

void NetworkChest::Awake() {
    // The open animation says when the lid moves; the animation runs on every copy.
    AddAnimationEvent("OpenEvent", [this] {
        if (!openSound || !net::NetworkClient::For(runtime()).active()) return;
        if (auto* audio = gameObject().GetComponentInChildren<AudioSource>(true)) audio->PlayOneShot(openSound);
    });
}

void NetworkChest::Start() {
    if (!isServer()) {
        // The triggers that opened it were before this copy's time: it starts open, without the
        // opening's sound.
        if (isOpen)
            if (auto* animator = gameObject().GetComponentInChildren<Animator>(true)) animator->Play(OPENED_STATE);
        SetEnabled(false);
        return;
    }
    isOpen = false;
    networkAnimator = gameObject().GetComponentInChildren<net::NetworkAnimator>(true);
}

void NetworkChest::OnStopServer() { StopAllCoroutines(); }

void NetworkChest::OnTriggerEnter(Collider& other) {
    if (!isServer() || isOpen || !isActiveAndEnabled()) return;
    Transform* root = other.transform().root();
    IPlayer* player = root ? root->gameObject().GetComponentInChildren<IPlayer>() : nullptr;
    if (!player || !player->isAlive()) return;
    // Set at once: a second player touching in the same step finds it open already.
    isOpen = true;
    StartCoroutine(OpenChest());
}

Routine NetworkChest::OpenChest() {
    isOpen = true;
    const AnimationKeyword& keys = AnimationKeyword::Get();
    if (networkAnimator) {
        networkAnimator->ResetTrigger(keys.Close.name);
        networkAnimator->SetTrigger(keys.Open.name);
    }
    co_await Yielders::Of(runtime()).Seconds(OPEN_DELAY);
    for (const Loot& row : loot)
        if (const int amount = DrawLootRow(row, runtime().random()); amount > 0) ThrowItem(*row.item, amount);
}

void NetworkChest::ThrowItem(const voxel::ItemDefinition& item, int amount) {
    Runtime& r = runtime();
    const float degrees = static_cast<float>(r.random().Range(0, 360));
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
    const glm::vec3 at = transform().position() + turn * glm::vec3(0, 0, THROW_DISTANCE) + glm::vec3(0, THROW_HEIGHT, 0);
    // The world's factory makes a block (which has no world template of its own) as well as any
    // other item, so a table may hold either.
    GameObject* thrown = ItemDrops::Of(r).DropItem(&item, at, transform().rotation());
    if (!thrown) {
        r.log().Warning("Chest loot {} cannot be dropped: the item has no world template", item.name);
        return;
    }
    // Before the spawn, so the amount travels in the item's first state.
    if (auto* dropped = thrown->GetComponent<NetworkItem>()) dropped->quantity = static_cast<float>(amount);
    net::NetworkServer::For(r).Spawn(*thrown);
}

void NetworkChest::CloseChest() {
    isOpen = false;
    const AnimationKeyword& keys = AnimationKeyword::Get();
    if (networkAnimator && isServer()) {
        networkAnimator->ResetTrigger(keys.Open.name);
        networkAnimator->SetTrigger(keys.Close.name);
    }
}

}  // namespace qs::game
