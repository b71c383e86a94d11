// What every creature does on a host: it waits until it can walk, ticks at staggered times, keeps
// its state changes a second apart, turns on whoever hurts it, and at death drops its loot, falls
// and sinks away on every copy.
#include "engine/game_object.h"
#include "engine/physics/rigidbody.h"
#include "game/creatures/network_mob.h"
#include "game/objects/network_item.h"
#include "game/world/network_damage_taker.h"
#include "net/replicated_object.h"
#include "support/creature_session.h"
#include "voxel/content_catalogue.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <map>

namespace qs::test {
namespace {

using game::MobState;

// A creature kind of the test's own that notes when its state logic runs.
class TestMob : public game::NetworkMob {
public:
    std::vector<double> ticks;  // game time of every ManageState
    void ManageState() override { ticks.push_back(runtime().clock().time()); }
};

constexpr const char* TEST_MOB = "TestMob";
constexpr std::uint32_t TEST_MOB_ASSET_ID = 0x515003F0;

// Its template: a hit box and the kind, and no physics body of its own.
void RegisterTestMob(Runtime& r) {
    r.templates().Register(
        TEST_MOB,
        [](GameObject& o) {
            o.AddComponent<net::ReplicatedObject>();
            GameObject& zone = o.scene().CreateObject("BodyHitBox", &o.transform());
            zone.AddComponent<game::NetworkDamageTaker>();
            auto& mob = o.AddComponent<TestMob>();
            mob.screenName = "Tester";
            const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(o.runtime());
            mob.loot = {{content.Item("Arrow"), 1, 2, 2},
                        {content.Item("Bone"), 1, 0, 0},
                        {content.Item("Potion"), 0, 1, 1},
                        {content.Item(voxel::ItemCategory::Voxel, "Sand"), 1, 1, 1}};
        },
        TEST_MOB_ASSET_ID);
}

class CreatureFramework : public CreatureSession {
protected:
    void SetUp() override { StartSession(1, RegisterTestMob); }
    void Hit(game::NetworkMob& mob, int damage) {
        auto* zone = mob.gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true);
        s.World().CharacterGetDamage(zone, &Host(), damage);
    }
};

TEST_F(CreatureFramework, TicksBeginAtSpreadTimesAndFollowTheInterval) {
    std::vector<TestMob*> mobs;
    for (int i = 0; i < 6; ++i) mobs.push_back(&Spawn<TestMob>(TEST_MOB, {static_cast<float>(i) * 2 - 5, 0, 5}));
    const double spawned = (*host)->clock().time();
    Seconds(3.5);
    std::vector<double> firsts;
    for (TestMob* m : mobs) {
        ASSERT_GE(m->ticks.size(), 3u) << "a creature without navigation ticks at once";
        EXPECT_TRUE(m->isReady);
        firsts.push_back(m->ticks[0] - spawned);
        for (std::size_t i = 1; i < m->ticks.size(); ++i) EXPECT_NEAR(m->ticks[i] - m->ticks[i - 1], 1.0, 0.02);
    }
    for (double f : firsts) {
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1.05) << "the first tick comes within one interval";
    }
    std::sort(firsts.begin(), firsts.end());
    EXPECT_GT(firsts.back() - firsts.front(), 0.2) << "creatures spawned together do not tick together";
}

TEST_F(CreatureFramework, AStateChangeWithinASecondOfTheLastIsDroppedAndNotRun) {
    TestMob& mob = Spawn<TestMob>(TEST_MOB, {0, 0, 5});
    Seconds(2);
    mob.CancelInvoke();  // only the requests below run its state logic
    Seconds(1.1);
    const std::size_t runs = mob.ticks.size();
    mob.SwitchState(MobState::Fleeing);
    EXPECT_EQ(mob.mobState, MobState::Fleeing);
    EXPECT_EQ(mob.ticks.size(), runs + 1) << "the new state acts at once";
    mob.SwitchState(MobState::Idle);
    EXPECT_EQ(mob.mobState, MobState::Fleeing) << "too soon: dropped";
    EXPECT_EQ(mob.ticks.size(), runs + 1);
    mob.SwitchState(MobState::Fleeing);
    EXPECT_EQ(mob.ticks.size(), runs + 1) << "the same state changes nothing";
    Seconds(1.05);
    mob.SwitchState(MobState::Idle);
    EXPECT_EQ(mob.mobState, MobState::Idle);
    EXPECT_EQ(mob.ticks.size(), runs + 2);
}

TEST_F(CreatureFramework, AWalkerWaitsForGroundItCanWalkAndDiesAtOnceWhenHitMeanwhile) {
    // Ten units above the floor there is no walkable ground within reach of its feet.
    game::NetworkMob& waiting = Spawn("Pig", {4, 10, 4});
    game::NetworkMob& victim = Spawn("Pig", {-4, 10, 4});
    Seconds(3);
    EXPECT_FALSE(waiting.isReady);
    EXPECT_FALSE(victim.isReady);
    Hit(victim, 1);
    EXPECT_EQ(victim.health.get(), 0) << "a hit on a creature not ready kills it";
    EXPECT_FALSE(victim.isAlive());
    waiting.transform().SetPosition(centre + glm::vec3(4, 0, 4));
    WaitReady(waiting);
    ASSERT_NE(waiting.agent, nullptr);
    EXPECT_TRUE(waiting.agent->isActiveAndEnabled());
    EXPECT_EQ(waiting.health.get(), waiting.maxHealth);
}

TEST_F(CreatureFramework, AHitEngagesTheAttackerAndDeathDropsTheLootOnceThenTheBodySinksEverywhere) {
    TestMob& mob = Spawn<TestMob>(TEST_MOB, {0, 0, 5});
    Seconds(1.5);
    ASSERT_TRUE(mob.isReady);
    ASSERT_NE(mob.thisRigidBody, nullptr) << "a template without a body gets one on the server";
    EXPECT_TRUE(mob.thisRigidBody->isKinematic);

    Hit(mob, 30);
    EXPECT_EQ(mob.health.get(), 70);
    EXPECT_EQ(mob.mobState, MobState::EngagingPlayerMelee);
    EXPECT_EQ(mob.target.Get(), &Host());
    struct Fraction {
        int health;
        float expected;
    };
    for (Fraction f : {Fraction{70, 0.7f}, Fraction{100, 1}, Fraction{0, 0}, Fraction{-250, 0}}) {
        mob.health = f.health;
        EXPECT_FLOAT_EQ(mob.GetHealthPercentage(), f.expected) << f.health;
    }
    mob.health = 70;

    Hit(mob, 500);
    EXPECT_FALSE(mob.isAlive());
    EXPECT_FALSE(mob.thisRigidBody->isKinematic) << "the body falls";
    Hit(mob, 500);  // the dead take no second death
    s.group.Step(3);
    std::map<std::string, float> dropped;
    const glm::vec3 body = mob.transform().position();
    for (game::NetworkItem* item : ObjectsOnHost<game::NetworkItem>()) {
        dropped[item->WireName()] += item->quantity.get();
        const glm::vec3 at = item->transform().position();
        EXPECT_NEAR(glm::length(glm::vec2(at.x - body.x, at.z - body.z)), 2.0f, 0.3f) << item->WireName();
    }
    EXPECT_EQ(dropped, (std::map<std::string, float>{{"Arrow", 2}, {"Sand", 1}}))
        << "rows at 0..0 or probability 0 give nothing; a block drops too";

    TestMob* copy = CopyOn<TestMob>(*peers[0], mob);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isAlive()) << "the client sees it dead";
    const Handle<GameObject> onHost(&mob.gameObject()), onClient(&copy->gameObject());
    Seconds(9.5);
    EXPECT_TRUE(onHost && onClient) << "the body lies ten seconds";
    ASSERT_TRUE(WaitFor([&] { return !onHost && !onClient; }, 3)) << "then it sinks and goes from every copy";
}

}  // namespace
}  // namespace qs::test
