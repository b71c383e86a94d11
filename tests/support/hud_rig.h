// The game's HUD canvas over a small level voxel world, without a network: the scene's real
// widgets and controller, a local player that holds the inventory, the keyboard's real key map
// and the engine's key state as the window writes them. Header-only, for the game's tests.
#pragma once

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/scenes/game_hud.h"
#include "support/voxel_world_fixture.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/voxel_player.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qs::test {

struct HudRig {
    explicit HudRig(int width = 1280, int height = 720)
        : world([](voxel::VoxelWorld& w) {
              w.SetWorld(Resolved(FlatWorld(), w.content()));
              w.settings.visibleChunkDistance = 1;
              w.settings.initialChunkDistance = 0;
          }) {
        Runtime& r = *world.rt.runtime;
        r.Static<ui::Screen>() = {width, height};
        game::RegisterInventorySlotTemplate(r);
        GameObject& body = r.scenes().Active().CreateObject("Player");
        player = &body.AddComponent<voxel::VoxelPlayer>();
        player->MakeCurrent();
        body.transform().SetPosition({8, 21, 8});
        hud = game::BuildGameHud(r.scenes().Active()).GetComponent<game::GameUICanvasController>();
        EXPECT_TRUE(world.StepUntilInitialized());
        Step(2);
    }

    void Step(int frames = 1, double dt = FRAME) { world.rt.Step(frames, dt); }
    Runtime& runtime() { return *world.rt.runtime; }
    voxel::PlayerInventory& inventory() { return player->inventory; }
    voxel::KeyboardMouseInput& keyboard() { return *dynamic_cast<voxel::KeyboardMouseInput*>(world.world->input()); }
    InputState& keys() { return runtime().Static<InputState>(); }
    ui::EventSystem& events() { return *ui::EventSystem::Current(runtime()); }

    // One frame with these device keys held (names as the window writes them), then one without.
    void Press(std::set<std::string> held) {
        keyboard().devices.held = std::move(held);
        Step();
        keyboard().devices.held.clear();
        Step();
    }
    // One frame with an engine key down (the keys the HUD reads directly: Up Arrow, F8).
    void PressKey(Key key) {
        keys().BeginFrame();
        keys().SetKey(key, true);
        keyboard().devices.held = {"Any"};  // the controller's any-key test sees it too
        Step();
        keys().BeginFrame();
        keys().SetKey(key, false);
        keyboard().devices.held.clear();
        Step();
    }

    // A click of the left button at one point of the screen, then a frame.
    void Click(glm::vec2 at) {
        events().PointerDown(ui::PointerEventData::MOUSE, at);
        events().PointerUp(ui::PointerEventData::MOUSE, at);
        Step();
    }

    GameObject* Find(const char* path) {
        Transform* t = hud->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    ui::Text& Text(const char* path) { return *Find(path)->GetComponent<ui::Text>(); }
    const std::string& Status() { return Text("Status/StatusText").text; }
    bool Shown(const char* path) {
        GameObject* o = Find(path);
        return o && o->activeInHierarchy();
    }

    VoxelWorldRig world;
    voxel::VoxelPlayer* player = nullptr;
    game::GameUICanvasController* hud = nullptr;
};

}  // namespace qs::test
