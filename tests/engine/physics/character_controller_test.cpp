// The character controller walking on voxels: blocked by walls, sliding along them, climbing
// one-voxel steps, and touching triggers.
#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_listener.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"
#include "support/voxel_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

using test::TestRuntime;
using test::VoxelGrid;

// Walks with gravity every frame, like a player holding a direction.
struct Walker : Component {
    glm::vec3 wish{0.0f};  // units per second
    // Vertical speed in units per second, carried from frame to frame while in the air.
    float fall = 0;
    void Update() override {
        auto* cc = GetComponent<CharacterController>();
        float dt = static_cast<float>(runtime().clock().deltaTime());
        // On the ground a small constant downward speed keeps the controller pressed to the floor,
        // so the next Move finds it again. In the air the speed builds up by gravity. isGrounded
        // is read before Move, so it reflects the previous move.
        fall = cc->isGrounded() ? -1.0f : fall - 9.81f * dt;
        cc->Move((wish + glm::vec3(0, fall, 0)) * dt);
    }
};

class CharacterControllerTest : public ::testing::Test {
protected:
    CharacterControllerTest() {
        PhysicsWorld::Of(*rt).SetVoxels(&grid);
        grid.Floor(1, 20);
        GameObject& go = rt->scenes().Active().CreateObject("player");
        go.transform().SetPosition({0.5f, 1.0f, 0.5f});
        cc = &go.AddComponent<CharacterController>();
        // Raises the shape above the transform so that the object's position is at the feet, which
        // is what Feet() relies on.
        cc->center = {0, 0.9f, 0};
        walker = &go.AddComponent<Walker>();
    }
    glm::vec3 Feet() { return cc->transform().position(); }
    TestRuntime rt;
    VoxelGrid grid;
    CharacterController* cc;
    Walker* walker;
};

TEST_F(CharacterControllerTest, StandsOnTheGround) {
    rt.Step(30);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(Feet().y, 1.0f, 0.02f);
}

TEST_F(CharacterControllerTest, CannotPassAWallButSlidesAlongIt) {
    grid.Fill({3, 1, -20}, {3, 2, 20});  // two voxels high: no step
    // The wish points mostly into the wall. Over two seconds the z part alone would carry the
    // player from 0.5 to about 2.5, so a z above 2.0 shows that the blocked x part did not eat the
    // sideways motion.
    walker->wish = {4, 0, 1};
    rt.Step(120);
    EXPECT_LT(Feet().x, 3.0f - cc->radius + 0.001f);
    EXPECT_GT(Feet().x, 2.5f);
    EXPECT_GT(Feet().z, 2.0f);  // kept moving along the wall
    EXPECT_TRUE(cc->collisionFlags() & COLLIDED_SIDES);
    EXPECT_NEAR(Feet().y, 1.0f, 0.02f);
}

TEST_F(CharacterControllerTest, ClimbsAOneVoxelStepButNotTwo) {
    grid.Fill({3, 1, -20}, {20, 1, 20});  // a ledge one voxel high
    grid.Fill({8, 2, -20}, {8, 3, 20});   // then a wall two voxels high on top of it
    walker->wish = {4, 0, 0};
    // Two seconds at 4 units per second would reach x = 8.5, so the player has time to climb the
    // ledge at x = 3 and be stopped by the wall at x = 8. The ledge's top is at y = 2.
    rt.Step(120);
    EXPECT_NEAR(Feet().y, 2.0f, 0.02f);
    EXPECT_GT(Feet().x, 7.0f);
    EXPECT_LT(Feet().x, 8.0f - cc->radius + 0.001f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, FastMoveDoesNotTunnelAndBadMotionIsIgnored) {
    grid.Fill({5, 1, -2}, {5, 3, 2});
    // Move is called directly, without stepping the runtime, so Walker adds no gravity. A single
    // move of 30 would end far beyond the wall at x = 5 if only the end position were tested.
    cc->Move({30, 0, 0});
    EXPECT_LT(Feet().x, 5.0f);
    glm::vec3 before = Feet();
    EXPECT_EQ(cc->Move({std::nanf(""), 0, 0}), COLLIDED_NONE);
    EXPECT_EQ(Feet(), before);
    EXPECT_EQ(rt.log.Count(LogLevel::Warning, "CharacterController.Move ignored a non-finite motion on player"), 1);
}

TEST_F(CharacterControllerTest, WalksIntoATriggerOnce) {
    struct Counter : Component, PhysicsListener {
        int enters = 0;
        void OnTriggerEnter(Collider&) override { ++enters; }
    };
    GameObject& zone = rt->scenes().Active().CreateObject("zone");
    zone.transform().SetPosition({4, 2, 0.5f});
    // The default box is one unit wide, so the player overlaps it for many frames at about 0.07
    // units each, yet only one enter may be counted. The zone has no Rigidbody; the controller
    // alone causes the event.
    auto& box = zone.AddComponent<BoxCollider>();
    box.isTrigger = true;
    auto& counter = zone.AddComponent<Counter>();
    walker->wish = {4, 0, 0};
    rt.Step(120);
    EXPECT_GT(Feet().x, 6.0f);  // walked through it: a trigger never blocks
    EXPECT_EQ(counter.enters, 1);
}

TEST_F(CharacterControllerTest, PicksUpAnItemThatFellAndFellAsleep) {
    struct Pickup : Component, PhysicsListener {
        std::vector<std::string> touched;
        void OnTriggerEnter(Collider& other) override { touched.push_back(other.gameObject().name()); }
    };
    GameObject& item = rt->scenes().Active().CreateObject("item");
    item.transform().SetPosition({6.5f, 4, 0.5f});
    item.AddComponent<BoxCollider>().size = {0.3f, 0.3f, 0.3f};
    auto& zone = item.AddComponent<SphereCollider>();
    zone.radius = 0.8f;
    // The item has two shapes: the small solid box rests on the floor at 1 + 0.15 = 1.15, while
    // this larger sphere only senses. The sphere reaches below the floor's surface, so the empty
    // list later shows that voxels raise no trigger event.
    zone.isTrigger = true;
    auto& body = item.AddComponent<Rigidbody>();
    auto& pickup = item.AddComponent<Pickup>();
    rt.Step(120);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_NEAR(item.transform().position().y, 1.15f, 0.02f);
    EXPECT_TRUE(pickup.touched.empty());  // the ground is no trigger contact
    // The player starts moving only once the item sleeps, so the enter event has to come from a
    // resting body.
    walker->wish = {4, 0, 0};
    rt.Step(120);
    EXPECT_EQ(pickup.touched, (std::vector<std::string>{"player"}));
}

}  // namespace
}  // namespace qs
