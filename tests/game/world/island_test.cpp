// Which world and seed a game grows, the island step the world state writes, and the turn of a
// player toward the island's axis.
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "game/world/random_world.h"
#include "game/world/world_state.h"
#include "support/runtime_fixture.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::RandomWorld;

// Grows voxel worlds from chosen candidates and preferences and checks what comes out. Choose
// builds and removes a whole world object per call, while the preferences stay in the runtime
// passed to it, so a call with newGame true leaves behind the choice that a later call with false
// picks up. Named gives its candidates seeds far below the drawn range of 100 to 199, so a seed
// that was not replaced would show. The last test skips the choice, hands the world a definition
// directly and calls the world state by hand.
voxel::WorldDefinition Named(const char* name, int seed) {
    voxel::WorldDefinition w;
    w.name = name;
    w.seed = seed;
    w.terrain = {{voxel::TerrainOperation::Constant, {20}}, {voxel::TerrainOperation::Island, {50, 0.1}}};
    return w;
}

struct Choice {
    std::string world;
    int seed;
};

// Builds a world object the way the game scene does and reports what the voxel world got.
Choice Choose(TestRuntime& t, std::vector<voxel::WorldDefinition> candidates, bool newGame) {
    RandomWorld::SetNewGame(*t.runtime, newGame);
    GameObject& o = t->scenes().Active().CreateObject("World");
    // The fields set before EndBuild are in place when the choice is made; name and seed are read
    // straight after EndBuild, without a step.
    o.BeginBuild();
    auto& world = o.AddComponent<voxel::VoxelWorld>();
    world.settings.workerThreads = 1;
    auto& choice = o.AddComponent<RandomWorld>();
    choice.worldEnvironment = &world;
    choice.seedRandomMin = 100;
    choice.seedRandomMax = 200;
    choice.worldsDefinitions = std::move(candidates);
    o.EndBuild();
    Choice out{world.world().name, world.world().seed};
    Destroy(&o);
    t.Step();
    return out;
}

TEST(RandomWorldChoice, ANewGameDrawsAndStoresAndAContinuedGameReusesIt) {
    TestRuntime t;
    for (int round = 0; round < 20; ++round) {
        Choice c = Choose(t, {Named("Only", 1)}, true);
        EXPECT_EQ(c.world, "Only");
        EXPECT_GE(c.seed, 100);
        EXPECT_LT(c.seed, 200);
        // A single candidate can only be index 0. The fallback of -1 is neither a valid index nor
        // a seed in range, so a missing key fails the check.
        EXPECT_EQ(t->prefs().GetInt("IdLastGame", -1), 0);
        EXPECT_EQ(t->prefs().GetInt("SeedLastGame", -1), c.seed);
    }
    // Two or more candidates: the last one is never drawn.
    for (int round = 0; round < 30; ++round)
        EXPECT_NE(Choose(t, {Named("A", 1), Named("B", 2), Named("C", 3)}, true).world, "C");

    // With two candidates the world is "A" either way, so it is the seed, one of 100 values, that
    // shows the stored game was reused.
    const Choice fresh = Choose(t, {Named("A", 1), Named("B", 2)}, true);
    const Choice continued = Choose(t, {Named("A", 1), Named("B", 2)}, false);
    EXPECT_EQ(continued.world, fresh.world);
    EXPECT_EQ(continued.seed, fresh.seed);
}

TEST(RandomWorldChoice, ContinuingWithoutAStoredGameDrawsButStoresNothing) {
    TestRuntime t;
    const Choice c = Choose(t, {Named("A", 1), Named("B", 2)}, false);
    EXPECT_EQ(c.world, "A");
    EXPECT_GE(c.seed, 100);
    EXPECT_LT(c.seed, 200);
    EXPECT_FALSE(t->prefs().HasKey("IdLastGame"));
    EXPECT_FALSE(t->prefs().HasKey("SeedLastGame"));
    t->prefs().SetInt("IdLastGame", 7);  // out of range (a changed content): a drawn world, no crash
    EXPECT_EQ(Choose(t, {Named("A", 1), Named("B", 2)}, false).world, "A");
}

TEST(IslandShape, OnlyTheFirstIslandStepIsWrittenAndThePlayerTurnsTowardTheAxis) {
    TestRuntime t;
    GameObject& o = t->scenes().Active().CreateObject("World");
    auto& world = o.AddComponent<voxel::VoxelWorld>();
    voxel::WorldDefinition def = Named("Twice", 3);
    // The terrain is now Constant at index 0, Island at 1 and this second Island at 2.
    def.terrain.push_back({voxel::TerrainOperation::Island, {7, 0.7}});
    world.SetWorld(def);
    auto& state = o.AddComponent<game::WorldState>();
    state._islandRadiusParam = 100;
    state._islandSlopeFactor = 0.075f;
    state.SetIslandSize();
    const auto& steps = world.world().terrain;
    EXPECT_DOUBLE_EQ(steps[1].Param(0), 100);
    // The slope is a float widened to double, so the expected value is widened the same way; a
    // plain 0.075 would differ by too much.
    EXPECT_DOUBLE_EQ(steps[1].Param(1), static_cast<double>(0.075f));
    EXPECT_DOUBLE_EQ(steps[2].Param(0), 7);
    EXPECT_DOUBLE_EQ(steps[2].Param(1), 0.7);
    EXPECT_DOUBLE_EQ(steps[0].Param(0), 20);

    GameObject& player = t->scenes().Active().CreateObject("Player");
    // From here the axis x = z = 0 lies along -x. The height of 5 must not tilt the view, hence
    // forward (-1, 0, 0) with up still +y.
    player.transform().SetPosition({10, 5, 0});
    state.PlacePlayerOnStartPosition(player.transform());
    EXPECT_EQ(player.transform().position(), glm::vec3(10, 5, 0));
    EXPECT_NEAR(player.transform().forward().x, -1, 1e-5f);
    EXPECT_NEAR(player.transform().forward().y, 0, 1e-5f);
    EXPECT_NEAR(player.transform().up().y, 1, 1e-5f);
}

}  // namespace
}  // namespace qs::test
