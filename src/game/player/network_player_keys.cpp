// The local player's keys of the console's key sheet beyond moving, fighting and choosing items:
// the character light (L), acting on what is in front (T), loading the saved game (Control+F3)
// and saving it (Control+F4). A save is the host's: its world and its own player's inventory.
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/player/save_and_loading_inventory.h"
#include "game/world/world_state.h"
#include "net/replicated_object.h"
#include "voxel/input_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

namespace qs::game {

using voxel::InputButtonNames;

void NetworkPlayer::ManageSheetKeys(const voxel::InputController& input, const InputState& keys) {
    voxel::VoxelWorld* w = world();
    if (!w) return;
    if (input.GetButtonDown(InputButtonNames::Light)) w->characterLight.on = !w->characterLight.on;
    if (w->characterLight.on) {
        const Transform* cam = _body.camera();
        const glm::vec3 eye = cam ? cam->position() : EyePosition();
        w->characterLight.position = glm::dvec3(eye) - glm::dvec3(w->pivotOffset.x, 0, w->pivotOffset.z);
    }
    if (input.GetButtonDown(InputButtonNames::Action)) Interact();
    const bool control = keys.GetKey(Key::LeftControl) || keys.GetKey(Key::RightControl);
    if (control && keys.GetKeyDown(Key::F4)) QuickSave();
    else if (control && keys.GetKeyDown(Key::F3)) QuickLoad();
}

void NetworkPlayer::Interact() {
    const Transform* cam = _body.camera();
    if (!cam) return;
    // What the eye meets first within reach, lying items' zones included; walls stop the look.
    QueryOptions q;
    q.triggers = QueryTriggerInteraction::Collide;
    q.ignoreRoot = &transform();
    RaycastHit hit;
    if (!PhysicsWorld::Of(runtime()).Raycast(cam->position(), cam->forward(), INTERACT_REACH, hit, q) || !hit.collider) return;
    Transform* root = hit.collider->transform().root();
    if (!root || !root->gameObject().GetComponent<net::ReplicatedObject>()) return;
    for (Component* c : root->gameObject().GetComponents<Component>())
        if (dynamic_cast<IInteractable*>(c)) {
            SendCommand(&NetworkPlayer::CmdInteract, root);
            return;
        }
}

void NetworkPlayer::CmdInteract(Transform* target) {
    if (!target) return;
    for (Component* c : target->gameObject().GetComponents<Component>())
        if (auto* thing = dynamic_cast<IInteractable*>(c)) {
            thing->Interact(*this);
            return;
        }
}

void NetworkPlayer::ShowMessageKey(const char* key) {
    if (voxel::VoxelWorld* w = world()) w->ShowMessage(Localization::Of(runtime()).Get(key), SAVE_MESSAGE_TIME, true, false);
}

void NetworkPlayer::QuickSave() {
    voxel::VoxelWorld* w = world();
    if (!w) return;
    if (!KeepsInventory()) {
        ShowMessageKey("game_save_host_only");
        return;
    }
    SaveInventory();
    // The world is written on a worker; its message comes when it is on disk.
    auto done = std::make_shared<std::uint64_t>(0);
    *done = w->saveFinished.Subscribe([self = Handle<NetworkPlayer>(this), world = Handle<voxel::VoxelWorld>(w), done](bool ok) {
        if (NetworkPlayer* p = self.Get()) p->ShowMessageKey(ok ? "game_saved" : "game_save_failed");
        if (voxel::VoxelWorld* v = world.Get()) v->saveFinished.Unsubscribe(*done);
    });
    if (!w->SaveGame()) {
        w->saveFinished.Unsubscribe(*done);
        ShowMessageKey("game_save_failed");
    }
}

void NetworkPlayer::QuickLoad() {
    voxel::VoxelWorld* w = world();
    voxel::PlayerInventory* own = inventory();
    if (!w || !own) return;
    if (!KeepsInventory()) {
        ShowMessageKey("game_save_host_only");
        return;
    }
    // Loading replaces terrain that other players hold copies of; only a lone host may.
    if (const WorldState* state = WorldState::Instance(runtime()); state && state->Players().size() > 1) {
        ShowMessageKey("game_load_alone_only");
        return;
    }
    if (!w->LoadGame()) {
        ShowMessageKey("game_load_failed");
        return;
    }
    UnSelectItem();
    own->Clear();
    SaveAndLoadingInventory::Loading(runtime(), *own, _config.quickItems, _config.initialItems);
    _serverInventory.TakeOver(own->items());
    ShowMessageKey("game_loaded");
}

}  // namespace qs::game
