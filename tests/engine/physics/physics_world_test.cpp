// Bodies, triggers, contacts and queries of the physics world, stepped through a real runtime
// over a small voxel grid.
#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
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

// Steps bodies, triggers and queries through the physics world and checks where things end up and
// which events they raise. Recorder sits on an object under test and writes the callbacks it gets
// as text, in order, so a test can compare the whole history or count one entry. The fixture hands
// the world an empty grid, and each test fills in the cells it needs, creates objects through Make
// and then adds shapes and bodies. Results are read after rt.Step, while queries such as Raycast
// are called directly.
struct Recorder : Component, PhysicsListener {
    std::vector<std::string> events;
    // Copies of the collisions from enter events, so that contacts and speeds can be checked after
    // the step that produced them.
    std::vector<Collision> entered;
    void OnTriggerEnter(Collider& other) override { events.push_back("trigger enter " + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { events.push_back("trigger exit " + other.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        // A collision without a collider is one with the voxel grid, which has no game object to
        // name.
        events.push_back("collision enter " + (c.collider ? c.collider->gameObject().name() : std::string("voxels")));
        entered.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override {
        events.push_back("collision exit " + (c.collider ? c.collider->gameObject().name() : std::string("voxels")));
    }
    // Matches the whole text, so the other object's name must be part of e.
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

class PhysicsWorldTest : public ::testing::Test {
protected:
    // Only the grid's address is passed on, so cells a test fills later are seen by the world
    // without another call.
    PhysicsWorldTest() { world().SetVoxels(&grid); }
    PhysicsWorld& world() { return PhysicsWorld::Of(*rt); }
    // The object has no shape or body yet; it is placed and given its layer before the test adds
    // them.
    GameObject& Make(const std::string& name, glm::vec3 at, int layer = 0) {
        GameObject& go = rt->scenes().Active().CreateObject(name);
        go.transform().SetPosition(at);
        go.SetLayer(layer);
        return go;
    }
    TestRuntime rt;
    VoxelGrid grid;
};

TEST_F(PhysicsWorldTest, FallingBodiesLandOnTerrainAndReportOneContact) {
    grid.Floor(1, 8);
    GameObject& ball = Make("ball", {0.3f, 6, 0.7f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    auto& ballBody = ball.AddComponent<Rigidbody>();
    auto& ballLog = ball.AddComponent<Recorder>();
    GameObject& crate = Make("crate", {3.5f, 4, -2.5f});
    crate.AddComponent<BoxCollider>().size = {0.8f, 0.8f, 0.8f};
    crate.AddComponent<Rigidbody>();

    // The ball drops 4.5 units in about one second, which leaves about two for it to settle and
    // fall asleep. It rests at 1 + 0.5 and the crate at 1 + 0.4.
    rt.Step(180);  // three seconds
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 0.02f);
    EXPECT_NEAR(crate.transform().position().y, 1.4f, 0.02f);
    EXPECT_NEAR(ball.transform().position().x, 0.3f, 1e-3f);
    EXPECT_LT(glm::length(ballBody.velocity), 0.05f);
    EXPECT_TRUE(ballBody.IsSleeping());
    ASSERT_EQ(ballLog.Count("collision enter voxels"), 1);
    // The contact lasts while the body sleeps: falling asleep must not look like leaving the
    // ground.
    EXPECT_EQ(ballLog.Count("collision exit voxels"), 0);
    const Collision& hit = ballLog.entered.front();
    EXPECT_TRUE(hit.voxel);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-4f);
    EXPECT_LT(hit.relativeVelocity.y, -5.0f);  // it was falling fast when it struck

    // A sleeping body wakes when its floor is removed and falls again.
    grid.Fill({-8, 0, -8}, {8, 0, 8}, false);
    // The test wakes the body itself after clearing the cells. Half a second of free fall is about
    // 1.2 units, which takes the ball from 1.5 to about 0.3.
    ballBody.WakeUp();
    rt.Step(30);
    EXPECT_LT(ball.transform().position().y, 0.5f);
}

TEST_F(PhysicsWorldTest, BodySlidesAcrossFlatCellsWithoutSnagging) {
    grid.Floor(1, 20);
    // Half the crate is 0.45, so at y = 1.45 it starts exactly on the floor at y = 1 and does not
    // drop first.
    GameObject& crate = Make("crate", {-10, 1.45f, 0.5f});
    crate.AddComponent<BoxCollider>().size = {0.9f, 0.9f, 0.9f};
    auto& body = crate.AddComponent<Rigidbody>();
    body.friction = 0;
    body.velocity = {5, 0, 0};
    // One second at 5 units per second without friction leads from -10 to -5. The crate crosses
    // several cell borders on the way, and catching on one of them would leave it short.
    rt.Step(60);
    EXPECT_NEAR(crate.transform().position().x, -5.0f, 0.2f);
    EXPECT_NEAR(crate.transform().position().y, 1.45f, 0.02f);
}

TEST_F(PhysicsWorldTest, TriggerIsEnteredOnceAndLeftOnce) {
    GameObject& zone = Make("zone", {0, 0, 0});
    auto& box = zone.AddComponent<BoxCollider>();
    box.size = {2, 2, 2};
    box.isTrigger = true;
    auto& zoneLog = zone.AddComponent<Recorder>();
    GameObject& walker = Make("walker", {-3, 0, 0});
    walker.AddComponent<SphereCollider>().radius = 0.3f;
    auto& body = walker.AddComponent<Rigidbody>();
    // A kinematic body goes where MovePosition puts it, so the path through the zone is exact and
    // does not depend on gravity or forces.
    body.isKinematic = true;
    auto& walkerLog = walker.AddComponent<Recorder>();

    // The shapes overlap from x = -1.3 to 1.3, about 26 steps of 0.1, so a repeated enter event
    // would show up in the lists. Both sides must hear of it.
    for (int i = 0; i <= 60; ++i) {
        body.MovePosition({-3.0f + 0.1f * static_cast<float>(i), 0, 0});
        rt.Step();
    }
    EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"trigger enter walker", "trigger exit walker"}));
    EXPECT_EQ(walkerLog.events, (std::vector<std::string>{"trigger enter zone", "trigger exit zone"}));
}

TEST_F(PhysicsWorldTest, ContinuousBodyStopsAtThinWallThatDiscreteBodyPassesThrough) {
    for (auto mode : {CollisionDetectionMode::ContinuousDynamic, CollisionDetectionMode::Discrete}) {
        GameObject& wall = Make("wall", {10, 0, 0});
        wall.AddComponent<BoxCollider>().size = {0.1f, 4, 4};
        GameObject& arrow = Make("arrow", {1, 0, 0});
        auto& cap = arrow.AddComponent<CapsuleCollider>();
        cap.radius = 0.05f;
        cap.height = 0.5f;
        // Lays the capsule along x, the direction of flight, so it reaches only 0.25 ahead of and
        // behind its centre.
        cap.direction = 0;
        auto& body = arrow.AddComponent<Rigidbody>();
        body.mass = 0.1f;
        body.useGravity = false;
        body.collisionDetectionMode = mode;
        auto& log = arrow.AddComponent<Recorder>();
        // The impulse is divided by the mass, 25 / 0.1 = 250, and changes the velocity at once,
        // before a step. From x = 1 the arrow is at 6 and then at 11, on either side of the wall
        // at 10 without ever overlapping it.
        body.AddForce({25, 0, 0}, ForceMode::Impulse);  // 250 units per second: 5 units per step
        EXPECT_FLOAT_EQ(body.velocity.x, 250.0f);
        rt.Step(12);
        if (mode == CollisionDetectionMode::Discrete) {
            EXPECT_GT(arrow.transform().position().x, 20.0f);
            EXPECT_EQ(log.Count("collision enter wall"), 0);
        } else {
            EXPECT_LT(arrow.transform().position().x, 10.0f);
            ASSERT_EQ(log.Count("collision enter wall"), 1);
            ASSERT_FALSE(log.entered[0].contacts.empty());
            // The normal points from the wall back toward the arrow, and the contact lies on the
            // near face, 10 - 0.05 = 9.95.
            EXPECT_NEAR(log.entered[0].contacts[0].normal.x, -1.0f, 1e-3f);
            EXPECT_NEAR(log.entered[0].contacts[0].point.x, 9.95f, 0.02f);
        }
        Destroy(&wall);
        Destroy(&arrow);
        // Lets the destruction take effect before the next mode builds its own wall and arrow in
        // the same places.
        rt.Step();
    }
}

TEST_F(PhysicsWorldTest, IgnoredPairsNeverTouch) {
    GameObject& shooter = Make("shooter", {0, 0, 0});
    auto& own = shooter.AddComponent<CapsuleCollider>();
    GameObject& arrow = Make("arrow", {0, 0.5f, 0});
    auto& arrowShape = arrow.AddComponent<SphereCollider>();
    arrowShape.radius = 0.1f;
    auto& body = arrow.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    auto& log = arrow.AddComponent<Recorder>();
    // The pair is excluded before the first step, because the arrow starts at the shooter and
    // would otherwise touch at once. The check at the end passes the two shapes the other way
    // round: the order does not matter.
    world().IgnoreCollision(own, arrowShape);
    body.velocity = {0, 0, 20};
    rt.Step(10);
    EXPECT_TRUE(log.events.empty());
    EXPECT_GT(arrow.transform().position().z, 2.5f);
    EXPECT_TRUE(world().IsIgnored(arrowShape, own));
}

TEST_F(PhysicsWorldTest, DynamicBodyRestsOnColliderAndPushesAnother) {
    GameObject& table = Make("table", {0, 0, 0});
    // Without a Rigidbody the table stays put. Its top is at 0.5, so the ball rests with its
    // centre at 1.0.
    table.AddComponent<BoxCollider>().size = {4, 1, 4};
    GameObject& ball = Make("ball", {0, 3, 0});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.AddComponent<Rigidbody>();
    auto& log = ball.AddComponent<Recorder>();
    rt.Step(120);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.02f);
    EXPECT_EQ(log.Count("collision enter table"), 1);

    // Equal, fully bouncy masses meeting head on exchange speeds.
    GameObject& a = Make("a", {-2, 10, 20});
    GameObject& b = Make("b", {2, 10, 20});
    for (GameObject* go : {&a, &b}) {
        go->AddComponent<SphereCollider>().radius = 0.5f;
        auto& body = go->AddComponent<Rigidbody>();
        body.useGravity = false;
        body.bounciness = 1;
    }
    // The centres are 4 apart and the spheres touch at a distance of 1, so they meet after 3 / 4 =
    // 0.75 seconds, within the 60 frames. The pair is far from the table, and without gravity
    // nothing else changes their speed.
    a.GetComponent<Rigidbody>()->velocity = {4, 0, 0};
    rt.Step(60);
    EXPECT_NEAR(a.GetComponent<Rigidbody>()->velocity.x, 0.0f, 0.1f);
    EXPECT_NEAR(b.GetComponent<Rigidbody>()->velocity.x, 4.0f, 0.1f);
}

TEST_F(PhysicsWorldTest, AContactNamesTheNearestEnabledBodyUpTheCollidersHierarchy) {
    GameObject& table = Make("table", {0, 0, 0});
    table.AddComponent<BoxCollider>().size = {4, 1, 4};
    auto& log = table.AddComponent<Recorder>();
    // The collider sits on a child whose own body is switched off: the parent's body carries it.
    GameObject& ball = Make("ball", {0, 3, 0});
    auto& outer = ball.AddComponent<Rigidbody>();
    GameObject& shell = rt->scenes().Active().CreateObject("shell", &ball.transform());
    shell.AddComponent<SphereCollider>().radius = 0.5f;
    shell.AddComponent<Rigidbody>().SetEnabled(false);
    GameObject& bystander = Make("bystander", {20, 0, 0});  // a body coming and going elsewhere
    rt.Step(60);
    bystander.AddComponent<Rigidbody>();
    rt.Step(60);
    ASSERT_EQ(log.Count("collision enter shell"), 1);
    EXPECT_EQ(log.entered.front().rigidbody, &outer);
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsWorldTest, TorqueSpinsTheBody) {
    GameObject& go = Make("spinner", {0, 0, 0});
    go.AddComponent<SphereCollider>();
    auto& body = go.AddComponent<Rigidbody>();
    body.useGravity = false;
    // Drag would slow the spin, and the angle after one second would fall short of one radian,
    // about 57.3 degrees.
    body.angularDrag = 0;
    body.AddTorque({0, 1, 0}, ForceMode::VelocityChange);  // one radian per second about y
    rt.Step(60);
    EXPECT_NEAR(go.transform().eulerAngles().y, glm::degrees(1.0f), 2.0f);
}

TEST_F(PhysicsWorldTest, RaysAndSphereCastsRespectLayersTriggersAndTheIgnoredBody) {
    grid.Fill({20, -5, -5}, {20, 5, 5});  // a voxel wall at x = 20
    GameObject& near = Make("near", {5, 0, 0}, 3);
    near.AddComponent<BoxCollider>();
    GameObject& far = Make("far", {10, 0, 0}, 5);
    far.AddComponent<SphereCollider>();
    GameObject& zone = Make("zone", {2, 0, 0}, 5);
    auto& z = zone.AddComponent<SphereCollider>();
    z.isTrigger = true;

    struct Case {
        const char* what;
        QueryOptions options;
        const char* expect;  // "voxels", an object name, or "" for nothing
        // Distance from the origin to the near surface, such as 5 - 0.5 for the box; not checked
        // when nothing is expected.
        float distance;
    };
    // The zone at x = 2 is the closest object, yet the default options report the box behind it:
    // triggers count only when asked for. Voxels answer to layer 0, so a mask without that layer
    // hides the wall as well.
    const Case cases[] = {
        {"everything", {}, "near", 4.5f},
        {"layer 5 only", {.layerMask = LayerBit(5)}, "far", 9.5f},
        {"layer 5 with triggers", {.layerMask = LayerBit(5), .triggers = QueryTriggerInteraction::Collide}, "zone", 1.5f},
        {"voxel layer only", {.layerMask = LayerBit(0)}, "voxels", 20.0f},
        {"layer 5 ignoring far", {.layerMask = LayerBit(5), .ignoreRoot = &far.transform()}, "", 0},
        {"no voxels", {.layerMask = LayerBit(0), .hitVoxels = false}, "", 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool any = world().Raycast({0, 0, 0}, {1, 0, 0}, 50, hit, c.options);
        SCOPED_TRACE(c.what);
        // An empty name means the ray must miss, and then hit is not looked at.
        if (!*c.expect) {
            EXPECT_FALSE(any);
            continue;
        }
        ASSERT_TRUE(any);
        EXPECT_EQ(hit.collider ? hit.collider->gameObject().name() : std::string("voxels"), c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    }

    // A sphere cast finds what a ray would pass beside; results come nearest first.
    RaycastHit ray;
    // At y = 0.8 the ray passes 0.3 above the sphere of radius 0.5.
    EXPECT_FALSE(world().Raycast({0, 0.8f, 0}, {1, 0, 0}, 15, ray, {.layerMask = LayerBit(5)}));
    RaycastHit buffer[4];
    // The cast sphere reaches down to y = 0.3 and so touches the box and the far sphere, whose
    // tops are at 0.5. The distance is how far its centre travels: it meets the wall at 20 - 0.5 =
    // 19.5.
    int n = world().SphereCastAll({0, 0.8f, 0}, 0.5f, {1, 0, 0}, 30, buffer, {});
    ASSERT_EQ(n, 3);
    EXPECT_EQ(buffer[0].collider->gameObject().name(), "near");
    EXPECT_EQ(buffer[1].collider->gameObject().name(), "far");
    EXPECT_TRUE(buffer[2].voxel);
    EXPECT_EQ(buffer[2].cell.x, 20);
    EXPECT_NEAR(buffer[2].distance, 19.5f, 0.01f);
    // A buffer of one keeps the nearest.
    EXPECT_EQ(world().SphereCastAll({0, 0.8f, 0}, 0.5f, {1, 0, 0}, 30, std::span(buffer, 1), {}), 1);
    EXPECT_EQ(buffer[0].collider->gameObject().name(), "near");

    Collider* found[4];
    // The sphere spans x from 5.4 to 9.6 and so reaches 0.1 into the box, which ends at 5.5, and
    // 0.1 into the far sphere, which begins at 9.5.
    EXPECT_EQ(world().OverlapSphere({7.5f, 0, 0}, 2.1f, found, {}), 2);
    EXPECT_EQ(world().OverlapSphere({7.5f, 0, 0}, 2.1f, found, {.layerMask = LayerBit(3)}), 1);
    EXPECT_EQ(found[0], near.GetComponent<Collider>());
    EXPECT_TRUE(world().CheckSphere({19.8f, 0, 0}, 0.5f));
    EXPECT_FALSE(world().CheckSphere({19.8f, 0, 0}, 0.5f, {.hitVoxels = false}));

    // Bad input finds nothing rather than failing.
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 0}, 50, ray));
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {std::nanf(""), 0, 0}, 50, ray));
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {1, 0, 0}, -1, ray));
}

TEST_F(PhysicsWorldTest, ADestroyedVoxelProviderLeavesNoGeometryBehind) {
    struct GridObject : Component, VoxelGrid {};
    GameObject& holder = Make("world", {0, 0, 0});
    auto& provider = holder.AddComponent<GridObject>();
    provider.Floor(1, 4);
    // The life cell lets the world notice that the provider is gone; the plain pointer could not
    // tell it.
    world().SetVoxels(&provider, provider.LifeCell());
    EXPECT_TRUE(world().CheckSphere({0.5f, 1.2f, 0.5f}, 0.5f));
    Destroy(&holder);
    // The provider dies with its object, and after this step the world must hold null instead of
    // the old address.
    rt.Step();
    EXPECT_EQ(world().voxels(), nullptr);
    EXPECT_FALSE(world().CheckSphere({0.5f, 1.2f, 0.5f}, 0.5f));
    GameObject& ball = Make("ball", {0, 3, 0});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<Rigidbody>();
    rt.Step(30);  // falls freely, touching nothing that is gone
    EXPECT_LT(ball.transform().position().y, 2.0f);
}

TEST_F(PhysicsWorldTest, ABodyWithABrokenPositionIsLeftOutWithOneWarning) {
    grid.Floor(1, 4);
    GameObject& lost = Make("lost", {std::nanf(""), 3, 0});
    lost.AddComponent<SphereCollider>();
    lost.AddComponent<Rigidbody>();
    GameObject& ball = Make("ball", {0.5f, 3, 0.5f});
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<Rigidbody>();
    // The broken collider is met again in step after step, but the warning may appear only once in
    // these 90 frames.
    rt.Step(90);
    EXPECT_EQ(rt.log.Count(LogLevel::Warning, "Physics ignores collider on lost: its position or size is not finite"), 1);
    EXPECT_NEAR(ball.transform().position().y, 1.5f, 0.02f);  // the rest of the world goes on
}

TEST_F(PhysicsWorldTest, RayStartingInsideAColliderOrVoxelDoesNotReportIt) {
    grid.Fill({0, 0, 0}, {0, 0, 0});
    GameObject& body = Make("body", {0.5f, 0.5f, 0.5f});
    body.AddComponent<SphereCollider>().radius = 2;
    RaycastHit hit;
    // The ray is long enough to leave both the cell and the sphere, so their far sides, crossed
    // from within, do not count as hits either.
    EXPECT_FALSE(world().Raycast({0.5f, 0.5f, 0.5f}, {0, 1, 0}, 10, hit));
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

// A collider scaled out of all proportion (a hostile server's spawn did it) costs a step a look
// at every body, not a walk over billions of grid cells; bodies near it still meet it.
TEST_F(PhysicsWorldTest, AColossalColliderStillStepsAndIsStillMet) {
    grid.Floor(1, 8);
    GameObject& giant = Make("giant", {0, 50, 0});
    giant.transform().SetLocalScale({1.7e10f, 1, 1.7e10f});
    giant.AddComponent<BoxCollider>().size = {1, 1, 1};
    GameObject& ball = Make("ball", {0.3f, 53, 0.7f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    auto& body = ball.AddComponent<Rigidbody>();
    auto& log = ball.AddComponent<Recorder>();
    rt.StepUntil([&] { return log.Count("collision enter giant") == 1; }, 300);
    EXPECT_EQ(log.Count("collision enter giant"), 1);
    EXPECT_GT(body.transform().position().y, 50.0f) << "it rests on the giant";
}

}  // namespace
}  // namespace qs
