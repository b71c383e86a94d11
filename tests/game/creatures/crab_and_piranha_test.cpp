// Crabs and piranhas on a host: the crab guards its spot, the piranha chases swimmers, gives up
// one in shallow water and removes itself when it has nobody to chase or has swum home.
#include "game/creatures/network_crab.h"
#include "game/creatures/network_piranha.h"
#include "net/network_manager.h"
#include "support/creature_session.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::MobState;

class CrabAndPiranha : public CreatureSession {
protected:
    void SetUp() override { StartSession(); }
    // Still water `depth` cells deep on the floor, `half` cells around `at` (from the centre).
    void Pool(glm::vec3 at, int half, int depth) {
        const voxel::VoxelDefinition* water = ServerWorld().content().Voxel("Water");
        for (int y = 0; y < depth; ++y)
            for (int dz = -half; dz <= half; ++dz)
                for (int dx = -half; dx <= half; ++dx)
                    ServerWorld().PlaceVoxel({centre.x + at.x + dx + 0.5, FLOOR_TOP + y + 0.5, centre.z + at.z + dz + 0.5}, water);
    }
};

TEST_F(CrabAndPiranha, ACrabIgnoresAPlayerBeyondFourUnitsPinchesOneNearerAndGoesHomeWhenItIsDead) {
    auto& crab = Spawn<game::NetworkCrab>("Crab", {0, 0, 0});
    WaitReady(crab);
    PlacePlayer(Host(), {0, 0, 4.1f});
    Seconds(2.1);
    EXPECT_EQ(crab.mobState, MobState::Idle) << "4.1 units: ignored";
    PlacePlayer(Host(), {0, 0, 2.5f});
    ASSERT_TRUE(WaitFor([&] { return crab.mobState == MobState::EngagingPlayerMelee; }, 1.2));
    ASSERT_TRUE(WaitFor([&] { return Host().health.get() == Host().config().maxHealth - crab.damage; }, 4)) << "a pinch";
    Host().health = 0;
    ASSERT_TRUE(WaitFor([&] { return crab.mobState == MobState::ReturnToStartPosition || crab.mobState == MobState::Idle; }, 2.2));
}

// A stopping server runs the rest of its last frame before the scene goes: a blow still pending
// then would land on a world that no longer serves (a warning at every shutdown with a fight on).
TEST_F(CrabAndPiranha, APinchUnderWayWhenTheServerStopsIsDropped) {
    auto& crab = Spawn<game::NetworkCrab>("Crab", {0, 0, 0});
    WaitReady(crab);
    PlacePlayer(Host(), {0, 0, 2.5f});
    ASSERT_TRUE(WaitFor([&] { return crab.IsInvoking("DamageTarget"); }, 4)) << "a pinch on its way";
    net::NetworkManager::Of(**host)->StopServer();
    EXPECT_FALSE(crab.IsInvoking("DamageTarget"));
    EXPECT_FALSE(crab.IsInvoking("DoSomething")) << "nor does it tick on";
}

TEST_F(CrabAndPiranha, APiranhaWithNobodyToChaseRemovesItselfOnItsFirstTick) {
    s.World().UnregisterPlayer(OnServer(*host));
    auto& piranha = Spawn<game::NetworkPiranha>("Piranha", {0, 0, 5});
    const Handle<GameObject> object(&piranha.gameObject());
    ASSERT_TRUE(WaitFor([&] { return !object; }, 1.2));
}

TEST_F(CrabAndPiranha, APiranhaChasesASwimmerGivesUpAWaderAndVanishesWhenItsPreyGotAway) {
    // The floor stands far above the sea, so the water here is ours: deep in one pool, shallow in the other.
    Pool({0, 0, 8}, 3, 3);
    Pool({0, 0, -8}, 3, 1);
    PlacePlayer(Host(), {0, 0, 8});
    auto& piranha = Spawn<game::NetworkPiranha>("Piranha", {0, 0, 0});
    ASSERT_TRUE(WaitFor([&] { return piranha.mobState == MobState::EngagingPlayerMelee; }, 1.2));
    Seconds(1.05);
    EXPECT_EQ(piranha.mobState, MobState::EngagingPlayerMelee) << "three deep: it keeps chasing";
    PlacePlayer(Host(), {0, 0, -8});
    ASSERT_TRUE(WaitFor([&] { return piranha.mobState == MobState::Idle; }, 2.2)) << "one deep: given up";
    ASSERT_TRUE(WaitFor([&] { return piranha.mobState == MobState::EngagingPlayerMelee; }, 2.2))
        << "a second on, it picks the nearest player again";
    const Handle<GameObject> object(&piranha.gameObject());
    PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1});
    piranha.transform().SetPosition(centre + glm::vec3(0, 0, 60));  // the prey is more than 50 away
    ASSERT_TRUE(WaitFor([&] { return !object; }, 2.2));
}

}  // namespace
}  // namespace qs::test
