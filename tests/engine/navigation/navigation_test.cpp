// Paths over walkable voxel cells and agents walking them through a real runtime.
#include "engine/game_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"
#include "support/voxel_grid.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qs {
namespace {

using test::TestRuntime;
using test::VoxelGrid;

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() {
        PhysicsWorld::Of(*rt).SetVoxels(&grid);
        grid.Floor(1, 20);
    }
    NavigationSystem& nav() { return NavigationSystem::Of(*rt); }
    NavAgent& MakeAgent(glm::vec3 at) {
        GameObject& go = rt->scenes().Active().CreateObject("agent");
        go.transform().SetPosition(at);
        return go.AddComponent<NavAgent>();
    }
    // Steps until the agent has arrived (at most 20 s), noting whether it ever stood in a solid cell.
    bool WalkToGoal(NavAgent& agent, bool& enteredWall) {
        return rt.StepUntil([&] {
            glm::ivec3 c = PhysicsWorld::CellOf(agent.transform().position() + glm::vec3(0, 0.1f, 0));
            enteredWall |= grid.IsSolid(c.x, c.y, c.z);
            return !agent.pathPending() && agent.remainingDistance() < 0.01f;
        }, 60 * 20);
    }
    TestRuntime rt;
    VoxelGrid grid;
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleToItsGoal) {
    grid.Fill({5, 1, -6}, {5, 3, 6});  // three voxels high: no way over
    NavAgent& agent = MakeAgent({0.5f, 1, 0.5f});
    ASSERT_TRUE(agent.SetDestination({10.5f, 1, 0.5f}));
    EXPECT_TRUE(agent.pathPending());
    bool enteredWall = false;
    bool arrived = WalkToGoal(agent, enteredWall);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_FALSE(enteredWall);
    EXPECT_NEAR(glm::length(agent.transform().position() - glm::vec3(10.5f, 1, 0.5f)), 0.0f, 0.05f);
    // The way around is longer than the straight line through the wall.
    float length = 0;
    for (std::size_t i = 1; i < agent.pathCorners().size(); ++i)
        length += glm::length(agent.pathCorners()[i] - agent.pathCorners()[i - 1]);
    EXPECT_GT(length, 16.0f);
    EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_F(NavigationTest, AgentFindsANewWayWhenABlockIsPlacedInItsPath) {
    NavAgent& agent = MakeAgent({0.5f, 1, 0.5f});
    agent.SetDestination({12.5f, 1, 0.5f});
    rt.Step(30);  // on its way along the straight line
    ASSERT_LT(agent.transform().position().x, 5.0f);
    grid.Fill({6, 1, -4}, {6, 3, 4});  // a wall across the way, too high to climb
    bool enteredWall = false;
    bool arrived = WalkToGoal(agent, enteredWall);
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(enteredWall);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_NEAR(agent.transform().position().x, 12.5f, 0.05f);
}

TEST_F(NavigationTest, AgentReportsAGoalItCannotReach) {
    grid.Fill({8, 1, -3}, {14, 3, 3});
    grid.Fill({9, 1, -2}, {13, 3, 2}, false);  // a walled yard with no gate
    NavAgent& agent = MakeAgent({0.5f, 1, 0.5f});
    agent.SetDestination({11.5f, 1, 0.5f});
    rt.StepUntil([&] { return !agent.pathPending() && agent.remainingDistance() < 0.01f; }, 60 * 10);
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Partial);
    EXPECT_LT(agent.transform().position().x, 8.0f);  // stopped outside, as close as it gets
    EXPECT_GT(agent.transform().position().x, 6.5f);

    // Standing in the air there is no path at all.
    NavPath none = nav().FindPath({0.5f, 9, 0.5f}, {3.5f, 1, 0.5f});
    EXPECT_EQ(none.status, NavPathStatus::Invalid);
    EXPECT_TRUE(none.corners.empty());
}

TEST_F(NavigationTest, StepsUpOneVoxelAndDropsAtMostThree) {
    struct Case {
        const char* what;
        int ledge;  // height of the raised area beyond x = 3 (negative: a pit)
        NavPathStatus expect;
    };
    const Case cases[] = {
        {"step up one", 1, NavPathStatus::Complete},
        {"wall of two", 2, NavPathStatus::Partial},
        {"drop of three", -3, NavPathStatus::Complete},
        {"drop of four", -4, NavPathStatus::Partial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoxelGrid g;
        PhysicsWorld::Of(*rt).SetVoxels(&g);
        // A corridor one cell wide walled on both sides, so nothing walks around.
        g.Fill({-1, 0, -1}, {2, 0, 1});
        g.Fill({-1, 1, -1}, {2, 4, -1});
        g.Fill({-1, 1, 1}, {2, 4, 1});
        int top = c.ledge;  // top solid cell of the far part
        g.Fill({3, -6, -1}, {8, top, 1});
        g.Fill({3, top + 1, 0}, {8, top + 4, 0}, false);
        g.Fill({3, top + 1, -1}, {8, top + 6, -1});
        g.Fill({3, top + 1, 1}, {8, top + 6, 1});
        if (c.ledge < 0) g.Fill({3, top + 1, 0}, {8, 4, 0}, false);
        NavPath path = nav().FindPath({0.5f, 1, 0.5f}, {6.5f, static_cast<float>(top + 1), 0.5f});
        EXPECT_EQ(path.status, c.expect);
    }
}

TEST_F(NavigationTest, UnnavigableChunksAreNotWalkedAndSearchesShareAFrameBudget) {
    grid.Unnavigable({-20, 1, 6}, {20, 1, 20});
    NavAgent& off = MakeAgent({0.5f, 1, 10.5f});
    EXPECT_FALSE(off.isOnNavMesh());

    nav().settings.nodesPerFrame = 50;
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        agents.push_back(&MakeAgent({-10.5f, 1, -10.5f + static_cast<float>(i)}));
        agents.back()->SetDestination({10.5f, 1, -10.5f + static_cast<float>(i)});
    }
    rt.Step();
    int pending = 0;
    for (NavAgent* a : agents) pending += a->pathPending() ? 1 : 0;
    EXPECT_GT(pending, 0);  // over budget: the rest wait for later frames
    EXPECT_LT(pending, 6);
    rt.Step(10);
    for (NavAgent* a : agents) EXPECT_FALSE(a->pathPending());

    // A switched-off agent stands still and forgets its path.
    agents[0]->gameObject().GetComponent<NavAgent>()->SetEnabled(false);
    glm::vec3 at = agents[0]->transform().position();
    rt.Step(30);
    EXPECT_EQ(agents[0]->transform().position(), at);
    EXPECT_FALSE(agents[0]->hasPath());
    EXPECT_FALSE(agents[0]->SetDestination({0, 1, 0}));
}

TEST_F(NavigationTest, ALongSearchIsCarriedOverFramesWithinTheBudget) {
    grid.Fill({5, 1, -18}, {5, 3, 18});  // a long wall: the way round costs many cells
    nav().settings.nodesPerFrame = 40;
    NavAgent& agent = MakeAgent({0.5f, 1, 0.5f});
    NavAgent& second = MakeAgent({0.5f, 1, 3.5f});
    agent.SetDestination({10.5f, 1, 0.5f});
    second.SetDestination({2.5f, 1, 3.5f});
    int frames = 0, most = 0;
    while ((agent.pathPending() || second.pathPending()) && frames < 600) {
        rt.Step();
        ++frames;
        most = std::max(most, nav().stats().lastFrameCells);
    }
    EXPECT_LE(most, 40) << "no frame spends more than the shared budget";
    EXPECT_GT(frames, 5) << "the search did not fit one frame";
    EXPECT_EQ(agent.pathStatus(), NavPathStatus::Complete);
    EXPECT_EQ(second.pathStatus(), NavPathStatus::Complete) << "the agent behind it got its turn";
    EXPECT_EQ(nav().stats().searchesFinished, 2u);
}

TEST_F(NavigationTest, AnEditAcrossAPathMakesItsAgentSearchAgainAndOthersKeepTheirs) {
    NavAgent& agent = MakeAgent({0.5f, 1, 0.5f});
    NavAgent& aside = MakeAgent({0.5f, 1, -10.5f});
    agent.SetDestination({14.5f, 1, 0.5f});
    aside.SetDestination({-8.5f, 1, -10.5f});
    rt.Step(2);
    ASSERT_TRUE(agent.hasPath() && aside.hasPath());
    const std::uint64_t searched = nav().stats().searchesFinished;
    // A wall far ahead on the way, told as the world tells an edit.
    grid.Fill({10, 1, -3}, {10, 3, 3});
    nav().CellsChanged({10, 1, -3}, {10, 3, 3});
    rt.Step(2);
    EXPECT_EQ(nav().stats().repaths, 1u) << "only the path through the edit";
    EXPECT_EQ(nav().stats().searchesFinished, searched + 1);
    ASSERT_LT(agent.transform().position().x, 5.0f) << "still far from the wall";
    bool around = false;
    for (const glm::vec3& c : agent.pathCorners()) around |= std::abs(c.z - 0.5f) > 3;
    EXPECT_TRUE(around) << "the new way goes round the wall";
    // Asking again for the same place costs no search.
    agent.SetDestination({14.5f, 1, 0.5f});
    rt.Step();
    EXPECT_EQ(nav().stats().searchesFinished, searched + 1);
}

}  // namespace
}  // namespace qs
