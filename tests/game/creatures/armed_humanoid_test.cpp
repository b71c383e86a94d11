// Cannibals and skeletons on a host with one client: whom they see, when they close in or shoot,
// the blow that misses or lands, gunshots, the weapon every copy shows, and what they do once
// their target is dead or gone.
#include "engine/game_object.h"
#include "game/creatures/network_armed_humanoid.h"
#include "game/objects/network_arrow.h"
#include "support/creature_session.h"
#include "voxel/content_catalogue.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qs::test {
namespace {

using game::MobState;
using game::NetworkArmedHumanoid;

class ArmedHumanoid : public CreatureSession {
protected:
    void SetUp() override { StartSession(1); }
    // A creature of `kind` at `at` from the floor's centre facing +z, ready to tick.
    NetworkArmedHumanoid& Ready(const char* kind, glm::vec3 at = {0, 0, -8}) {
        NetworkArmedHumanoid& h = Spawn<NetworkArmedHumanoid>(kind, at);
        WaitReady(h);
        Seconds(1.1);  // its first tick has passed, alone
        return h;
    }
    void Remove(NetworkArmedHumanoid& h) {
        net::NetworkServer::For(**host).Destroy(h.gameObject());
        s.group.Step(2);
    }
    int ArrowsBy(const game::ILivingEntity& shooter) {
        int n = 0;
        for (game::NetworkArrow* a : ObjectsOnHost<game::NetworkArrow>()) n += a->Owner() == &shooter;
        return n;
    }
};

TEST_F(ArmedHumanoid, NearPlayersAreFoughtSeenOnesChasedOrShotAndThoseBehindAreNotSeen) {
    struct Case {
        const char* what;
        glm::vec3 player;  // from the creature, which looks along +z
        MobState expected;
        bool wall = false;  // a stone wall between them
    };
    const Case cases[] = {
        {"4.9 behind: fought at once, seen or not", {0, 0, -4.9f}, MobState::EngagingPlayerMelee},
        {"8 straight behind: not seen", {0, 0, -8}, MobState::Idle},
        {"8 ahead: seen, close enough for melee", {0, 0, 8}, MobState::EngagingPlayerMelee},
        {"15 ahead: seen, shot at", {1, 0, 15}, MobState::EngagingPlayerRange},
        {"15 ahead behind a wall: hidden", {1, 0, 15}, MobState::Idle, true},
    };
    const voxel::VoxelDefinition* stone = ServerWorld().content().Voxel("Stone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int y = 0; y < 4; ++y)
            for (int x = -4; x <= 4; ++x)
                ServerWorld().PlaceVoxel({centre.x + x + 0.5, FLOOR_TOP + y + 0.5, centre.z - 2.5}, c.wall ? stone : nullptr);
        PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});
        NetworkArmedHumanoid& h = Ready("Cannibal");
        PlacePlayer(Host(), glm::vec3(0, 0, -8) + c.player);
        WaitFor([&] { return h.mobState != MobState::Idle; }, 1.2);
        EXPECT_EQ(h.mobState, c.expected);
        if (c.expected != MobState::Idle) {
            EXPECT_EQ(h.target.Get(), &Host());
        }
        Remove(h);
    }
}

TEST_F(ArmedHumanoid, FromRangeTheBowShootsArrowsButASwimmingCreatureClosesInInstead) {
    // Far enough that it still shoots after walking toward the player for two ticks.
    NetworkArmedHumanoid& h = Ready("Skeleton", {0, 0, -18});
    PlacePlayer(Host(), {1, 0, 15});
    // The client watches from behind the host, near enough to be sent the skeleton.
    PlacePlayer(*SpineSession::LocalPlayer(*peers[0]), {1, 0, 50});
    ASSERT_TRUE(WaitFor([&] { return ArrowsBy(h) > 0; }, 4)) << "it shoots from range";
    EXPECT_EQ(h.mobState, MobState::EngagingPlayerRange);
    EXPECT_EQ(h.currentItemName.get(), "Bow");
    game::NetworkArmedHumanoid* copy = CopyOn<game::NetworkArmedHumanoid>(*peers[0], h);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->currentItemName.get(), "Bow");
    ASSERT_NE(copy->bowGameObject, nullptr);
    EXPECT_TRUE(copy->bowGameObject->activeSelf()) << "the client shows the bow in its hand";
    Remove(h);

    // Water from where it stands almost to the player: it never shoots, it closes in.
    const voxel::VoxelDefinition* water = ServerWorld().content().Voxel("Water");
    for (int z = -10; z <= 6; ++z)
        for (int dx = -2; dx <= 2; ++dx) ServerWorld().PlaceVoxel({centre.x + dx + 0.5, FLOOR_TOP + 0.5, centre.z + z + 0.5}, water);
    PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});
    NetworkArmedHumanoid& swimmer = Ready("Skeleton");
    PlacePlayer(Host(), {1, 0, 8});
    const float before = glm::distance(swimmer.transform().position(), Host().transform().position());
    Seconds(3.2);
    EXPECT_EQ(ArrowsBy(swimmer), 0);
    EXPECT_EQ(swimmer.mobState, MobState::EngagingPlayerMelee);
    EXPECT_LT(glm::distance(swimmer.transform().position(), Host().transform().position()), before - 3) << "it closes in";
}

TEST_F(ArmedHumanoid, ACannibalsBlowMissesAPlayerWhoSteppedAwayAndASkeletonsLandsAnyway) {
    struct Case {
        const char* kind;
        bool lands;
    };
    for (const Case& c : {Case{"Cannibal", false}, Case{"Skeleton", true}}) {
        SCOPED_TRACE(c.kind);
        Host().health = Host().config().maxHealth;
        PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});
        NetworkArmedHumanoid& h = Ready(c.kind);
        PlacePlayer(Host(), {0, 0, -6.5f});
        ASSERT_TRUE(WaitFor([&] { return h.IsInvoking("DamageTarget"); }, 6)) << "it strikes";
        EXPECT_NE(h.currentItem, nullptr) << "with its melee weapon in hand";
        PlacePlayer(Host(), {0, 0, -3});  // 5 units away, out of reach, still in melee range
        const int before = Host().health.get();
        Seconds(0.6);
        const int expected = c.lands ? before - h.currentWeaponDamage : before;
        EXPECT_EQ(Host().health.get(), expected);
        Remove(h);
    }
}

TEST_F(ArmedHumanoid, AGunshotWithinFiftyUnitsTurnsAnIdleCreatureOnTheShooterButNotOneFighting) {
    NetworkArmedHumanoid& h = Ready("Cannibal", {0, 0, 10});
    PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});  // behind it, out of sight
    const glm::vec3 creature = h.transform().position();
    s.World().NotifyShoot(creature + glm::vec3(0, 0, -51), &Host());
    EXPECT_EQ(h.mobState, MobState::Idle) << "51 units: not heard";
    s.World().NotifyShoot(creature + glm::vec3(0, 0, -49), &Host());
    EXPECT_EQ(h.mobState, MobState::EngagingPlayerMelee) << "49 units: heard";
    EXPECT_EQ(h.target.Get(), &Host());
    Seconds(1.1);
    game::NetworkPlayer& other = OnServer(*peers[0]);
    s.World().NotifyShoot(creature, &other);
    EXPECT_EQ(h.target.Get(), &Host()) << "already fighting: the shot changes nothing";
}

TEST_F(ArmedHumanoid, AKillSendsItHomeAndATargetThatLeftTheGameDoesToo) {
    NetworkArmedHumanoid& h = Ready("Skeleton");
    Host().health = 5;
    PlacePlayer(Host(), {0, 0, -6.5f});
    ASSERT_TRUE(WaitFor([&] { return !Host().isAlive(); }, 8));
    EXPECT_EQ(h.mobState, MobState::ReturnToStartPosition);
    EXPECT_EQ(h.target.Get(), nullptr);

    // The client's player is fought, then its client leaves.
    Seconds(2);
    game::NetworkPlayer& leaver = OnServer(*peers[0]);
    PlacePlayer(*SpineSession::LocalPlayer(*peers[0]), {0.5f, 0, -6});
    PlacePlayer(Host(), {0, 0, FLOOR_HALF - 1.5f});
    ASSERT_TRUE(WaitFor([&] { return h.target.Get() == &leaver; }, 4));
    net::NetworkManager::Of(**peers[0])->StopHost();
    ASSERT_TRUE(WaitFor([&] { return h.mobState == MobState::ReturnToStartPosition || h.mobState == MobState::Idle; }, 3))
        << "a target that left is given up, not chased forever";
    EXPECT_EQ(h.target.Get(), nullptr);
}

}  // namespace
}  // namespace qs::test
