// The local player's keys of the console's key sheet beyond moving, fighting and choosing items:
// the character light (L), acting on what is in front (T), loading the saved game (Control+F3)
// and saving it (Control+F4). A save is the host's: its world and its own player's inventory.
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <array>
#include <functional>
#include <memory>
#include "game/player/network_player.h"
#include "game/player/save_and_loading_inventory.h"
#include "game/world/world_persistence.h"
#include "game/world/world_state.h"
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
    // Control pressed and let go within one frame with the F key (a quick tap) still counts.
    const bool control = keys.GetKey(Key::LeftControl) || keys.GetKey(Key::RightControl) ||
                         keys.GetKeyDown(Key::LeftControl) || keys.GetKeyDown(Key::RightControl);
    if (control && keys.GetKeyDown(Key::F4)) QuickSave();
    else if (control && keys.GetKeyDown(Key::F3)) QuickLoad();
}

void NetworkPlayer::Interact() {
    // The server looks along the eye's ray, with the pickup zones it alone keeps open.
    if (const Transform* cam = _body.camera()) SendCommand(&NetworkPlayer::CmdInteract, cam->position(), cam->forward());
}

void NetworkPlayer::CmdInteract(glm::vec3 origin, glm::vec3 direction) {
    // Objects near the line of sight count, not only those it passes through; a wall in between
    // hides what is behind it.
    constexpr float LOOK_RADIUS = 0.25f;  // metres about the line of sight
    PhysicsWorld& physics = PhysicsWorld::Of(runtime());
    QueryOptions objects;
    objects.hitVoxels = false;
    objects.triggers = QueryTriggerInteraction::Collide;
    objects.ignoreRoot = &transform();
    std::array<RaycastHit, 16> hits;
    const int n = physics.SphereCastAll(origin, LOOK_RADIUS, direction, INTERACT_REACH, hits, objects);
    float wallAt = INTERACT_REACH;
    if (const voxel::VoxelWorld* w = world()) {
        const glm::dvec3 eye = glm::dvec3(origin) - glm::dvec3(w->pivotOffset.x, 0, w->pivotOffset.z);
        if (voxel::VoxelHitInfo wall; w->RayCast(eye, direction, INTERACT_REACH, wall) && wall.isOnBlock())
            wallAt = static_cast<float>(wall.distance);
    }
    // The nearest thing in front that does something when acted on.
    for (int i = 0; i < n; ++i) {
        if (!hits[i].collider || hits[i].distance > wallAt) continue;
        Transform* root = hits[i].collider->transform().root();
        for (Component* c : root ? root->gameObject().GetComponents<Component>() : std::vector<Component*>{})
            if (auto* thing = dynamic_cast<IInteractable*>(c); thing && thing->Interact(*this)) return;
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
    // A save already on its way (the kept world's own) holds the world as it was when it began:
    // this one starts once that one is written, so it holds the world as it is now.
    Handle<NetworkPlayer> self(this);
    Handle<voxel::VoxelWorld> in(w);
    auto once = std::make_shared<std::uint64_t>(0);
    auto subscribeOnce = [in, once](std::function<void(const voxel::SaveReport&)> then) {
        *once = in->saveFinished.Subscribe([in, once, then](const voxel::SaveReport& report) {
            if (voxel::VoxelWorld* v = in.Get()) v->saveFinished.Unsubscribe(*once);
            then(report);
        });
    };
    auto start = [self, in, once, subscribeOnce] {
        voxel::VoxelWorld* v = in.Get();
        NetworkPlayer* p = self.Get();
        if (!v || !p) return;
        // The world is written on a worker; its message comes when it is on disk.
        subscribeOnce([self](const voxel::SaveReport& report) {
            if (NetworkPlayer* q = self.Get()) q->ShowMessageKey(report.ok ? "game_saved" : "game_save_failed");
        });
        WorldPersistence* kept = WorldPersistence::Instance(p->runtime());
        const bool started = kept && kept->keepsWorld() ? kept->SaveNow() : v->SaveGame();
        if (!started) {
            v->saveFinished.Unsubscribe(*once);
            p->ShowMessageKey("game_save_failed");
        }
    };
    if (w->isSaving()) subscribeOnce([start](const voxel::SaveReport&) { start(); });
    else start();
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
    const WorldPersistence* kept = WorldPersistence::Instance(runtime());
    if (!w->LoadGame(kept && kept->keepsWorld() ? kept->saveName() : std::string())) {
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
