// Alligators and panthers on a host: hunger sends them hunting in their biome, a player who comes
// close is chased and bitten no faster than the bite's delay, and only the panther sprints and
// hears gunshots.
#include "engine/navigation/nav_agent.h"
#include "game/creatures/network_gator.h"
#include "game/creatures/network_panther.h"
#include "support/creature_session.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qs::test {
namespace {

using game::MobState;
using game::NetworkLandPredator;

class LandPredator : public CreatureSession {
protected:
    void SetUp() override { StartSession(); }
    // A predator of `kind` at `at`, hunting in the biome under the floor (the floor is its ground).
    template <class T>
    T& Ready(const char* kind, glm::vec3 at = {0, 0, 0}, bool withBiome = true) {
        T& p = Spawn<T>(kind, at);
        p.huntBiome = withBiome ? ServerWorld().GetBiome(centre) : nullptr;
        WaitReady(p);
        return p;
    }
};

TEST_F(LandPredator, HungerSendsItToAPointOfItsBiomeWhereItGrowsIdleAgain) {
    auto& p = Ready<game::NetworkPanther>("Panther");
    p.hunger = 10;
    p.nextHunger = 5;
    ASSERT_TRUE(WaitFor([&] { return p.mobState == MobState::Hunting; }, 1.2));
    EXPECT_GT(p.hunger, 10) << "hunger only grows";
    ASSERT_NE(p.destination, glm::vec3(0)) << "a point was found";
    EXPECT_EQ(ServerWorld().GetBiome(p.destination), p.huntBiome);
    EXPECT_NEAR(p.destination.y, ServerWorld().GetTerrainHeight(p.destination), 0.01f) << "on the ground";
    EXPECT_LE(glm::distance(glm::vec2(p.destination.x, p.destination.z), glm::vec2(centre.x, centre.z)), 50.5f);
    // Close to its point (walked there or not: the floor has edges), it idles with a new hunger.
    p.transform().SetPosition(p.destination + glm::vec3(0.5f, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return p.mobState == MobState::Idle; }, 2.2));
    EXPECT_GE(p.nextHunger, 5);
    EXPECT_LE(p.nextHunger, 49);
}

TEST_F(LandPredator, WithoutAHuntBiomeItHuntsNowhereAndStillNoticesAPlayer) {
    auto& g = Ready<game::NetworkGator>("Alligator", {0, 0, 0}, false);
    g.nextHunger = 0;
    ASSERT_TRUE(WaitFor([&] { return g.mobState == MobState::Hunting; }, 1.2));
    EXPECT_EQ(g.destination, glm::vec3(0)) << "no point: the old destination stays";
    PlacePlayer(Host(), {0, 0, 12});
    ASSERT_TRUE(WaitFor([&] { return g.mobState == MobState::EngagingPlayerMelee; }, 2.2)) << "within 15 units while hunting";
}

TEST_F(LandPredator, APantherSprintsOnceItChasesAndBitesNoFasterThanItsDelay) {
    auto& p = Ready<game::NetworkPanther>("Panther", {0, 0, 10});
    PlacePlayer(Host(), {0, 0, 14.5f});  // within its 5 units
    ASSERT_TRUE(WaitFor([&] { return p.mobState == MobState::EngagingPlayerMelee; }, 1.2));
    EXPECT_EQ(p.agent->speed, game::NetworkPanther::SPRINT_SPEED);
    EXPECT_EQ(p.agent->angularSpeed, game::NetworkPanther::SPRINT_ANGULAR_SPEED);
    PlacePlayer(Host(), {0, 0, 12});
    p.transform().SetPosition(centre + glm::vec3(0, 0, 10));
    int bites = 0, health = Host().health.get();
    for (int frame = 0; frame < 60 * 7; ++frame) {
        p.transform().SetPosition(centre + glm::vec3(0, 0, 10));  // it stays beside its prey
        s.group.Step();
        if (Host().health.get() < health) ++bites;
        health = Host().health.get();
    }
    EXPECT_GE(bites, 2);
    EXPECT_LE(bites, 4) << "seven seconds hold at most four bites two seconds apart";
    EXPECT_EQ(Host().health.get(), Host().config().maxHealth - bites * p.damage);
    EXPECT_FALSE(host->log.Contains("has no receiver")) << "the shared attack's every mark has a handler";
    Host().health = 0;  // dead: the chase ends, and the next change of state slows it again
    ASSERT_TRUE(WaitFor([&] { return p.mobState == MobState::ReturnToStartPosition; }, 2.2));
    EXPECT_EQ(p.agent->speed, game::NetworkMob::AGENT_SPEED);
}

TEST_F(LandPredator, AGunshotSendsAPantherAfterTheShooterAndLeavesAnAlligatorAlone) {
    auto& p = Ready<game::NetworkPanther>("Panther", {-5, 0, 10});
    auto& g = Ready<game::NetworkGator>("Alligator", {5, 0, 10});
    Seconds(1.1);
    s.World().NotifyShoot(centre + glm::vec3(0, 0, -30), &Host());
    EXPECT_EQ(p.mobState, MobState::EngagingPlayerMelee);
    EXPECT_EQ(p.target.Get(), &Host());
    EXPECT_NE(g.mobState, MobState::EngagingPlayerMelee);
    EXPECT_EQ(g.target.Get(), nullptr);
}

}  // namespace
}  // namespace qs::test
