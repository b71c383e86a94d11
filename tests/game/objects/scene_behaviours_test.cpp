// The small scene behaviours on a level world: a marker dropped onto the ground three seconds
// after its first frame (or told missing), a rotator that spins at its rate and one that never
// moves, and the camera anchor found.
#include "engine/game_object.h"
#include "game/objects/obseticles_react.h"
#include "game/objects/rotator.h"
#include "game/objects/teleport_top_map.h"
#include "support/voxel_world_fixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(TeleportTopMap, DropsItsCrouchOntoTheGroundAfterThreeSecondsOrSaysItMissed) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool crouch;  // the object has a child named "Crouch"
        const char* line;
    } cases[] = {
        {"over the ground", {3.5f, 30, 3.5f}, true, "Попал : "},
        {"without a Crouch", {3.5f, 30, 3.5f}, false, "Попал : "},
        {"below the world", {3.5f, -10, 3.5f}, true, "Не попал"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VoxelWorldRig rig([](voxel::VoxelWorld& w) { w.SetWorld(test::FlatWorld()); });
        ASSERT_TRUE(rig.StepUntilInitialized());
        Scene& scene = rig.rt->scenes().Active();
        GameObject& marker = scene.CreateObject("Marker");
        marker.transform().SetPosition(c.at);
        GameObject& child = scene.CreateObject(c.crouch ? "Crouch" : "Other", &marker.transform());
        auto& drop = marker.AddComponent<TeleportTopMap>();
        drop.heightRaycastHit = 5;
        drop.heightTeleport = 0.5f;
        rig.rt.Step(static_cast<int>(TeleportTopMap::WAIT * 60) - 5);
        EXPECT_EQ(rig.rt.log.CountContaining(c.line), 0) << "not before three seconds";
        EXPECT_EQ(child.transform().position(), c.at);
        rig.rt.Step(10);
        // A hit names what it hit: the top block of the ground.
        const voxel::VoxelDefinition* ground = rig.world->GetVoxelDefinition({3.5, 19.5, 3.5});
        ASSERT_TRUE(ground);
        const std::string line = c.at.y > 0 ? c.line + ground->name : c.line;
        EXPECT_EQ(rig.rt.log.Count(LogLevel::Info, line), 1) << line;
        const bool moves = c.crouch && c.at.y > 0;
        EXPECT_EQ(child.transform().position(), moves ? glm::vec3(3.5f, 20.5f, 3.5f) : c.at);
    }
}

TEST(Rotator, SpinsAtItsRateInItsOwnAxesAndTheDefaultNeverMoves) {
    test::TestRuntime t;
    Scene& scene = t->scenes().Active();
    GameObject& still = scene.CreateObject("Still");
    still.AddComponent<Rotator>();
    GameObject& tilted = scene.CreateObject("Tilted");
    tilted.transform().SetEulerAngles({90, 0, 0});
    auto& spin = tilted.AddComponent<Rotator>();
    spin.eulersPerSecond = {0, 0, 90};
    t.Step(60);  // one second of physics steps
    EXPECT_EQ(still.transform().localRotation(), glm::quat(1, 0, 0, 0));
    const glm::quat expected = glm::quat(glm::radians(glm::vec3(90, 0, 0))) * glm::quat(glm::radians(glm::vec3(0, 0, 90)));
    EXPECT_GT(std::abs(glm::dot(tilted.transform().localRotation(), expected)), 0.9999f) << "about its own z";
}

TEST(ObseticlesReact, FindsTheCameraAnchor) {
    test::TestRuntime t;
    Scene& scene = t->scenes().Active();
    GameObject& player = scene.CreateObject("Player");
    GameObject& anchor = scene.CreateObject(ObseticlesReact::CAMERA_ANCHOR, &player.transform());
    auto& react = player.AddComponent<ObseticlesReact>();
    t.Step();
    EXPECT_EQ(react.camera.Get(), &anchor);
}

}  // namespace
}  // namespace qs::game
