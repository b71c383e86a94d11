// The first-person body walking, running, jumping, swimming and looking around over a small
// voxel grid, with input written into a real input controller state as a device would.
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_effects.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"
#include "support/voxel_grid.h"
#include "voxel/input_controller.h"
#include "voxel/player/first_person_controller.h"

#include <gtest/gtest.h>

namespace qs::voxel {
namespace {

using test::TestRuntime;
using test::VoxelGrid;

// The state a device writes; nothing reads real devices here.
struct ScriptedInput : InputController {
    void UpdateInputState(float) override {}
    void Hold(InputButtonNames b, bool held) {
        SetButton(b, held ? InputButtonPressState::Pressed : InputButtonPressState::Idle, 0);
    }
    void Tap(InputButtonNames b) { SetButton(b, InputButtonPressState::Down, 0); }
};

class FirstPersonControllerTest : public ::testing::Test {
protected:
    FirstPersonControllerTest() {
        PhysicsWorld::Of(*rt).SetVoxels(&grid);
        grid.Floor(1, 40);
        GameObject& go = rt->scenes().Active().CreateObject("player");
        go.transform().SetPosition({0.5f, 1, 0.5f});
        auto& cc = go.AddComponent<CharacterController>();
        cc.center = {0, 0.9f, 0};
        GameObject& cam = rt->scenes().Active().CreateObject("Camera", &go.transform());
        cam.transform().SetLocalPosition({0, 1.6f, 0});
        fpc = &go.AddComponent<FirstPersonController>();
        fpc->inputSource = &input;
        fpc->footstepSound = MakeClip("step");
        fpc->jumpSound = MakeClip("jump");
        fpc->landSound = MakeClip("land");
        RenderEffects::Of(*rt).SetCollecting(true);
        rt.Step(10);
    }
    // Steps with a button tapped on the first frame only, as the frame rule has it.
    void StepTapping(InputButtonNames b, int frames) {
        input.Tap(b);
        rt.Step();
        input.Hold(b, false);
        rt.Step(frames - 1);
    }
    int Sounds(const std::string& name) {
        int n = 0;
        for (auto& s : RenderEffects::Of(*rt).TakeSounds()) n += s.clip->name == name;
        return n;
    }
    glm::vec3 Feet() { return fpc->transform().position(); }
    TestRuntime rt;
    VoxelGrid grid;
    ScriptedInput input;
    FirstPersonController* fpc;
};

TEST_F(FirstPersonControllerTest, WalksAndRunsForwardAtTheirSpeeds) {
    EXPECT_TRUE(fpc->isGrounded());
    input.verticalAxis = 1;
    rt.Step(60);
    EXPECT_NEAR(Feet().z - 0.5f, fpc->walkSpeed, 0.15f);
    EXPECT_FALSE(fpc->isRunning());
    float before = Feet().z;
    input.Hold(InputButtonNames::LeftShift, true);
    rt.Step(60);
    EXPECT_TRUE(fpc->isRunning());
    EXPECT_NEAR(Feet().z - before, fpc->runSpeed, 0.15f);
    EXPECT_NEAR(Feet().y, 1.0f, 0.02f);
    EXPECT_GE(Sounds("step"), 5);

    // Switched-off input stops the body; running is only forward motion.
    input.enabled = false;
    before = Feet().z;
    rt.Step(30);
    EXPECT_NEAR(Feet().z, before, 0.01f);
    EXPECT_FALSE(fpc->isRunning());
}

TEST_F(FirstPersonControllerTest, JumpsAndLandsWithSoundsUnlessCancelled) {
    Sounds("");
    float top = 0;
    input.Tap(InputButtonNames::Jump);
    rt.Step();
    input.Hold(InputButtonNames::Jump, false);
    EXPECT_TRUE(fpc->isJumping());
    for (int i = 0; i < 90; ++i) {
        rt.Step();
        top = std::max(top, Feet().y);
    }
    float expected = fpc->jumpSpeed * fpc->jumpSpeed / (2 * fpc->gravity);
    EXPECT_NEAR(top - 1.0f, expected, 0.15f);
    EXPECT_TRUE(fpc->isGrounded());
    EXPECT_NEAR(Feet().y, 1.0f, 0.02f);
    auto sounds = RenderEffects::Of(*rt).TakeSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].clip->name, "jump");
    EXPECT_EQ(sounds[1].clip->name, "land");

    fpc->cancelSound = true;
    StepTapping(InputButtonNames::Jump, 90);
    EXPECT_EQ(Sounds("jump") + Sounds("land"), 0);
}

TEST_F(FirstPersonControllerTest, SwimsInWaterAndKnowsWhenItsHeadIsUnder) {
    grid.Fill({-40, -6, 10}, {40, 0, 40}, false);  // a pool six deep beyond z = 10
    grid.Fill({-40, -7, 10}, {40, -7, 40});
    grid.Water({-40, -6, 10}, {40, 0, 40});
    input.verticalAxis = 1;
    rt.StepUntil([&] { return Feet().z > 12; }, 600);
    input.verticalAxis = 0;
    rt.StepUntil([&] { return fpc->isUnderWater(); }, 600);
    EXPECT_TRUE(fpc->isSwimming());
    EXPECT_LT(Feet().y, 0.0f);
    EXPECT_FALSE(fpc->isRunning());

    // Holding jump swims up until the head is out again.
    input.Hold(InputButtonNames::Jump, true);
    EXPECT_TRUE(rt.StepUntil([&] { return !fpc->isUnderWater(); }, 600));
    EXPECT_TRUE(fpc->isSwimming());
    input.Hold(InputButtonNames::Jump, false);

    // Back on dry land both flags clear.
    fpc->transform().SetPosition({0.5f, 1.1f, 0.5f});
    rt.Step(10);
    EXPECT_FALSE(fpc->isSwimming());
    EXPECT_FALSE(fpc->isUnderWater());
}

TEST_F(FirstPersonControllerTest, MouseLookTurnsWhileThePointerIsLocked) {
    auto& pointer = rt->Static<InputState>();
    EXPECT_TRUE(fpc->cursorLocked());
    EXPECT_TRUE(fpc->crosshairVisible());
    input.mouseX = 45;  // degrees at sensitivity 1
    input.mouseY = 10;
    fpc->mouseSensitivity = 1;
    rt.Step();
    EXPECT_NEAR(fpc->yaw(), 45.0f, 1e-3f);
    EXPECT_NEAR(fpc->pitch(), -10.0f, 1e-3f);
    EXPECT_GT(fpc->transform().Find("Camera")->forward().y, 0.1f);  // looking up
    input.mouseX = 0;  // look deltas are per frame
    input.mouseY = 1000;
    rt.Step();
    EXPECT_EQ(fpc->pitch(), fpc->minPitch);

    // Walking forward follows the turned body.
    input.mouseX = input.mouseY = 0;
    input.verticalAxis = 1;
    glm::vec3 before = Feet();
    rt.Step(30);
    glm::vec3 d = Feet() - before;
    EXPECT_NEAR(d.x, d.z, 0.05f);
    EXPECT_GT(d.x, 0.5f);
    input.verticalAxis = 0;

    // Released pointer (a menu is open): no look, no crosshair; switching off releases it.
    pointer.cursorLocked = false;
    input.mouseX = 30;
    rt.Step();
    EXPECT_NEAR(fpc->yaw(), 45.0f, 1e-3f);
    EXPECT_FALSE(fpc->crosshairVisible());
    pointer.cursorLocked = true;
    fpc->SetEnabled(false);
    EXPECT_FALSE(pointer.cursorLocked);
}

TEST_F(FirstPersonControllerTest, AFacingSetFromOutsideHoldsAndMouseLookGoesOnFromIt) {
    fpc->mouseSensitivity = 1;
    input.mouseX = 30;
    rt.Step();
    input.mouseX = 0;
    ASSERT_NEAR(fpc->yaw(), 30.0f, 1e-3f);
    // A respawn turns the body toward a point (the island's axis) while the controller is off.
    fpc->SetEnabled(false);
    fpc->transform().LookAt(fpc->transform().position() + glm::vec3(-1, 0, 0), {0, 1, 0});
    fpc->SetEnabled(true);
    rt.Step(120);
    EXPECT_NEAR(fpc->transform().forward().x, -1.0f, 1e-3f) << "the new facing holds frame after frame";
    EXPECT_NEAR(fpc->yaw(), 270.0f, 1e-3f);
    input.mouseX = 10;
    rt.Step();
    EXPECT_NEAR(fpc->yaw(), 280.0f, 1e-3f) << "looking turns from the new facing";

    fpc->SetYaw(180);
    input.mouseX = 0;
    rt.Step(30);
    EXPECT_NEAR(fpc->transform().forward().z, -1.0f, 1e-3f);
}

TEST_F(FirstPersonControllerTest, HeldInPlaceWhileItsCharacterControllerIsOff) {
    grid.Fill({-40, 0, -40}, {40, 0, 40}, false);  // the ground is not there yet
    auto* cc = fpc->GetComponent<CharacterController>();
    cc->SetEnabled(false);
    rt.Step(60);
    EXPECT_NEAR(Feet().y, 1.0f, 1e-4f);
    EXPECT_EQ(fpc->velocity().y, 0.0f);
    grid.Fill({-40, 0, -40}, {40, 0, 40});
    cc->SetEnabled(true);
    rt.Step(10);
    EXPECT_TRUE(fpc->isGrounded());
}

}  // namespace
}  // namespace qs::voxel
