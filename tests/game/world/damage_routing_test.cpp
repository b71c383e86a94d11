// Every hit goes through the world state on the host: zone multipliers, scores, kill
// announcements, explosions with their falloff, creature kills, gunshots and the nearest player.
#include "engine/game_object.h"
#include "game/world/living_entity.h"
#include "game/world/network_damage_taker.h"
#include "support/spine_session.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::ILivingEntity;
using game::NetworkDamageTaker;
using game::NetworkPlayer;

// A creature as the world sees one: it can be hit, gives score, and hears loud sounds.
class TestCreature : public Component, public game::ICreature {
public:
    int health = 100;
    std::vector<ILivingEntity*> disengaged;
    std::vector<glm::vec3> heard;
    // Health is not held at 0, so a strong blow leaves it negative; isAlive therefore tests for
    // more than 0.
    void ReceiveDamage(ILivingEntity*, int damage) override { health -= damage; }
    bool isAlive() const override { return health > 0; }
    float GetHealthPercentage() const override { return health / 100.0f; }
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int) override {}
    void Disengage(ILivingEntity* target) override { disengaged.push_back(target); }
    std::string GetScreenName() const override { return "Cannibal"; }
    // The hit and kill values differ from those for players, which lets the score checks tell the
    // two kinds of victim apart.
    int GetScoreByHit() const override { return 5; }
    int GetScoreByKill() const override { return 50; }
    void NotifyLoudSound(const glm::vec3& at, ILivingEntity*) override { heard.push_back(at); }
};

class DamageRouting : public ::testing::Test {
protected:
    // p1, p2 and p3 are the server's copies of the host's, c1's and c2's players. Damage is worked
    // out there, so the tests read health and score from these copies and use the clients mainly
    // for their logs.
    void SetUp() override {
        host = &s.Host();
        c1 = &s.Join("c1");
        c2 = &s.Join("c2");
        // The joined players need a few frames to appear on the server before OnServer can look
        // them up.
        s.group.Step(3);
        p1 = &s.OnServer(*host);
        p2 = &s.OnServer(*c1);
        p3 = &s.OnServer(*c2);
    }
    static NetworkDamageTaker& Zone(NetworkPlayer& p, const char* name) {
        // Nothing is checked for null on the way, so the name has to be that of an existing hit
        // box in the player template.
        return *p.transform().Find(name)->gameObject().GetComponent<NetworkDamageTaker>();
    }
    TestCreature& AddCreature(glm::vec3 at) {
        GameObject& o = (*host)->scenes().Active().CreateObject("Cannibal");
        o.transform().SetPosition(at);
        auto& creature = o.AddComponent<TestCreature>();
        // The zone sits on a child object, as on a player, so a hit on it has to be traced up to
        // the creature on the parent.
        o.scene().CreateObject("HitBox", &o.transform()).AddComponent<NetworkDamageTaker>();
        // Without registration the world state would not know the creature, and sounds would not
        // reach it.
        s.World().RegisterMob(creature);
        return creature;
    }

    SpineSession s;
    TestRuntime *host = nullptr, *c1 = nullptr, *c2 = nullptr;
    NetworkPlayer *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
};

TEST_F(DamageRouting, ZoneMultipliersTruncateTowardZero) {
    struct Case {
        float multiplier;
        int damage, expected;
    };
    // 1.5 x 7 = 10.5 becomes 10, and 0.5 x 3 = 1.5 becomes 1 where rounding would give 2. The
    // whole factor 2 and the damage 0 are the plain cases.
    for (const Case& c : {Case{1.5f, 7, 10}, Case{0.5f, 3, 1}, Case{2, 20, 40}, Case{1, 0, 0}}) {
        NetworkDamageTaker& zone = Zone(*p2, "BodyHitBox");
        zone.damageMultiplier = c.multiplier;
        // Health is set back for each case, so the expected value depends on one hit alone.
        p2->health = 200;
        s.World().CharacterGetDamage(&zone, p1, c.damage);
        EXPECT_EQ(p2->health.get(), 200 - c.expected) << c.multiplier << " x " << c.damage;
    }
    EXPECT_FLOAT_EQ(Zone(*p2, "HeadHitBox").damageMultiplier, 2) << "the template's head";
}

TEST_F(DamageRouting, HitsScoreKillsScoreOnceAndTheDeadTakeNothing) {
    NetworkDamageTaker& body = Zone(*p2, "BodyHitBox");
    s.World().CharacterGetDamage(&body, p1, 0);
    EXPECT_EQ(p1->score.get(), 20) << "a hit for 0 still scores";
    // 200 - 250 = -50: health may go below zero, while the percentage is held at 0.
    s.World().CharacterGetDamage(&body, p1, 250);
    EXPECT_EQ(p2->health.get(), -50);
    EXPECT_FALSE(p2->isAlive());
    EXPECT_FLOAT_EQ(p2->GetHealthPercentage(), 0);
    // 20 from the first hit plus 1000 for the kill. Adding the hit score to the kill as well would
    // give 1040.
    EXPECT_EQ(p1->score.get(), 1020) << "the killing hit earns the kill score only";
    EXPECT_NE(p1->topPlayers.get().find("<color=red>Player2: 0</color>"), std::string::npos) << p1->topPlayers.get();
    ASSERT_TRUE(s.group.StepUntil([&] { return c2->log.Count("Player2 was killed by Player1") == 1; }, 30));

    const std::string board = s.World().previousTopPlayers;
    // A marker text: any rebuilding of the boards would overwrite it, even with the same standings
    // as before.
    p3->topPlayers.Set("untouched");
    s.World().CharacterGetDamage(&body, p1, 50);
    EXPECT_EQ(p2->health.get(), -50) << "a dead victim takes no damage";
    EXPECT_EQ(p1->score.get(), 1020);
    EXPECT_EQ(p3->topPlayers.get(), "untouched") << "and no board is rebuilt";
    p2->health = 100;
    // 100 is half, so the full health of a player is 200.
    EXPECT_FLOAT_EQ(p2->GetHealthPercentage(), 0.5f);
}

TEST_F(DamageRouting, ABombFallsOffWithDistanceAndCanKillItsThrower) {
    const glm::vec3 centre{40, 60, 40};
    p1->transform().SetPosition(centre);
    p2->transform().SetPosition(centre + glm::vec3(2.5f, 0, 0));
    p3->transform().SetPosition(centre + glm::vec3(0, 0, 5));
    TestCreature& far = AddCreature(centre + glm::vec3(50, 0, 0));
    // With radius 5 and damage 40 the loss shrinks evenly with distance: 40 at the centre, 40 x (1
    // - 2.5 / 5) = 20 for p2, and 0 for p3 right at the edge.
    s.World().AreaDamage(centre, 5, 40, p2);
    EXPECT_EQ(p1->health.get(), 160);
    EXPECT_EQ(p2->health.get(), 180) << "the thrower is in range too";
    EXPECT_EQ(p3->health.get(), 200) << "5 away takes nothing";
    EXPECT_EQ(far.health, 100);
    ASSERT_EQ(far.heard.size(), 1u) << "every living creature hears it, whatever the distance";

    p2->health = 20;
    const int before = p2->score.get();
    // The second bomb lies on p2, who takes the full 40 with 20 left. p1 is 2.5 away, loses 20 and
    // lives; p3 is about 5.6 away and out of range.
    s.World().AreaDamage(centre + glm::vec3(2.5f, 0, 0), 5, 40, p2);
    EXPECT_FALSE(p2->isAlive());
    // Compared with the score before this bomb, because the first one already earned p2 points.
    EXPECT_EQ(p2->score.get(), before + 20 + 1000) << "a hit on Player1, and its own kill";
    ASSERT_TRUE(s.group.StepUntil([&] { return c1->log.Count("Player2 was killed by Player2") == 1; }, 30));
}

TEST_F(DamageRouting, ACreatureKillGivesUpTheVictimAndEndsWithAFullStop) {
    TestCreature& cannibal = AddCreature({0, 60, 0});
    NetworkDamageTaker& body = Zone(*p3, "BodyHitBox");
    p1->topPlayers.Set("before");
    // The first blow takes 200 to 50 and the second takes it to -100, so the creature must let go
    // of its victim on the second.
    s.World().MobDamagesPlayer(&body, &cannibal, 150);
    EXPECT_TRUE(cannibal.disengaged.empty()) << "still alive: the fight goes on";
    s.World().MobDamagesPlayer(&body, &cannibal, 150);
    EXPECT_EQ(p3->health.get(), -100);
    ASSERT_EQ(cannibal.disengaged.size(), 1u);
    EXPECT_EQ(cannibal.disengaged[0], p3);
    // The marker set before the blows is still there, unlike after a kill by a player, which
    // rewrites the boards.
    EXPECT_EQ(p1->topPlayers.get(), "before") << "creature blows rebuild no board";
    ASSERT_TRUE(s.group.StepUntil([&] { return c1->log.Count("Player3 was killed by Cannibal.") == 1; }, 30));
    EXPECT_EQ(p1->score.get(), 0);

    // A player killing a creature scores, is not announced and no full stop is anywhere.
    NetworkDamageTaker& zone = *cannibal.gameObject().GetComponentInChildren<NetworkDamageTaker>();
    // The hit takes the creature from 100 to 90 and earns 5; the next takes it to -10 and earns
    // 50, without another 5 on top.
    s.World().CharacterGetDamage(&zone, p1, 10);
    s.World().CharacterGetDamage(&zone, p1, 100);
    EXPECT_EQ(p1->score.get(), 5 + 50);
    // Gives an announcement time to reach the client, as a check straight after the kill would
    // pass even if one were on its way.
    s.group.Step(3);
    EXPECT_FALSE(c1->log.Contains("Cannibal was killed"));
}

TEST_F(DamageRouting, GunshotsAlertLivingCreaturesAndTheNearestPlayerIsFoundInRegistryOrder) {
    TestCreature& alive = AddCreature({0, 60, 0});
    TestCreature& dead = AddCreature({1, 60, 0});
    dead.health = 0;
    s.World().NotifyShoot({3, 4, 5}, p1);
    // The creature is told the place of the shot itself, not the shooter's position.
    EXPECT_EQ(alive.heard, (std::vector<glm::vec3>{{3, 4, 5}}));
    EXPECT_TRUE(dead.heard.empty());

    p1->transform().SetPosition({10, 0, 0});
    p2->transform().SetPosition({-10, 0, 0});
    p3->transform().SetPosition({0, 0, 30});
    p2->health = 0;  // dead players count too
    // p2 is 1 away and p1 is 19 away, so a search that passed over the dead would return p1.
    EXPECT_EQ(s.World().GetNearestPlayer({-9, 0, 0}), p2);
    // p1 and p2 are both 10 away and p3 is 30 away. The expected player is read from the registry,
    // so the test does not fix the order in which players were added.
    EXPECT_EQ(s.World().GetNearestPlayer({0, 0, 0}), s.World().NetworkPlayers.front().Get()) << "a tie: the first wins";
}

TEST(DamageRoutingAlone, NoPlayersMeansNoNearestAndAClientsWorldStateRoutesNothing) {
    SpineSession s;
    s.Host();
    TestRuntime& c1 = s.Join("c1");
    game::WorldState& onClient = *game::WorldState::Instance(*c1.runtime);
    NetworkPlayer& own = *SpineSession::LocalPlayer(c1);
    auto* zone = own.transform().Find("BodyHitBox")->gameObject().GetComponent<NetworkDamageTaker>();
    // Called directly on the client's copy rather than sent as a command, so the server-only guard
    // has to turn it away. It logs a line and leaves the health at 200.
    onClient.CharacterGetDamage(zone, nullptr, 10);
    // The fragment ends at the opening bracket, so the spelling of the parameter list is left
    // open.
    EXPECT_TRUE(c1.log.Contains("[Server] function 'void qs::game::WorldState::CharacterGetDamage("));
    EXPECT_EQ(own.health.get(), 200);
    EXPECT_TRUE(onClient.NetworkPlayers.empty()) << "clients keep no registry";

    // Emptying the host's registry is enough to create the case without players; the search has to
    // give null rather than read a first entry.
    s.World().NetworkPlayers.clear();
    EXPECT_EQ(s.World().GetNearestPlayer({0, 0, 0}), nullptr);
}

}  // namespace
}  // namespace qs::test
