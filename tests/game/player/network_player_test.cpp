// The networked player with a host and two clients over the in-memory network: health, the
// death step and respawn (also of a remote client, which the server must bring back), the
// score reset, hand items on every copy, and the server's checks of command arguments.
#include "engine/physics/character_controller.h"
#include "engine/render/renderer.h"
#include "game/world/network_damage_taker.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs::test {
namespace {

using game::NetworkPlayer;
using game::WeaponType;

const voxel::ItemDefinition* Item(TestRuntime& t, const char* name) {
    return voxel::VoxelWorld::Instance(*t.runtime)->content().Item(name);
}

class PlayerSession : public ::testing::Test {
protected:
    void SetUp() override {
        host = &s.Host();
        c1 = &s.Join("c1");
        c2 = &s.Join("c2");
        s.group.Step(3);
    }
    void Kill(TestRuntime& victim) {
        auto* zone =
            s.OnServer(victim).transform().Find("BodyHitBox")->gameObject().GetComponent<game::NetworkDamageTaker>();
        s.World().CharacterGetDamage(zone, &s.OnServer(*host), 250);
    }
    NetworkPlayer& Local(TestRuntime& t) { return *SpineSession::LocalPlayer(t); }
    NetworkPlayer& CopyOf(TestRuntime& on, TestRuntime& owner) { return *SpineSession::CopyOn(on, Local(owner)); }

    SpineSession s;
    TestRuntime *host = nullptr, *c1 = nullptr, *c2 = nullptr;
};

TEST_F(PlayerSession, ScoreIsResetByTheServerForEveryNewPlayer) {
    EXPECT_EQ(s.OnServer(*c1).score.get(), 0);
    EXPECT_EQ(Local(*c1).score.get(), 0);
    EXPECT_EQ(CopyOf(*c2, *c1).score.get(), 0);
    // Before the reset arrives a player counts -1.
    GameObject* fresh = (*host)->templates().Instantiate("Player", (*host)->scenes().Active());
    EXPECT_EQ(fresh->GetComponent<NetworkPlayer>()->score.get(), -1);
    EXPECT_EQ(fresh->GetComponent<NetworkPlayer>()->health.get(), 200);
}

TEST_F(PlayerSession, TheBodyWaitsForItsHomeChunkBeforeItWalks) {
    NetworkPlayer& own = Local(*c1);
    auto* controller = own.GetComponent<CharacterController>();
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*c1->runtime);
    ASSERT_TRUE(s.group.StepUntil([&] { return world.isInitialized(); }, 600));
    EXPECT_FALSE(controller->enabled()) << "held while the wait runs (at least half a second)";
    ASSERT_TRUE(s.group.StepUntil([&] { return controller->enabled(); }, 600));
    const voxel::Chunk* home = world.GetChunkAt(glm::dvec3(own.transform().position()), false);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->rendered) << "walking starts only on a chunk that is there";
}

TEST_F(PlayerSession, TheDeathStepRunsOnceAndARemoteRespawnRevivesEveryCopy) {
    int deaths = 0;
    NetworkPlayer* died = nullptr;
    NetworkPlayer::PlayerDead(*c1->runtime).Subscribe([&](NetworkPlayer* p) {
        ++deaths;
        died = p;
    });
    s.OnServer(*c1).score = 300;
    Kill(*c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return Local(*c1).health.get() == -50; }, 30));
    s.group.Step(30);
    EXPECT_EQ(deaths, 1) << "health stays below 0 for many frames";
    EXPECT_EQ(died, &Local(*c1));
    EXPECT_TRUE(Local(*c1).gameOver);
    EXPECT_FALSE(Local(*c1).VPFPP->enabled());
    EXPECT_EQ(CopyOf(*c2, *c1).health.get(), -50);
    EXPECT_FALSE(CopyOf(*c2, *c1).gameOver) << "other copies never run the death step";

    Local(*c1).RespawnCharacter();
    ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).health.get() == 200; }, 30))
        << "the server's copy lives again";
    EXPECT_EQ(s.OnServer(*c1).score.get(), 0);
    ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).health.get() == 200 && !Local(*c1).gameOver; }, 30));
    EXPECT_TRUE(Local(*c1).VPFPP->enabled());
    EXPECT_TRUE(s.OnServer(*c1).isAlive()) << "so it can be hit again";
    Kill(*c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return deaths == 2; }, 30));
}

TEST_F(PlayerSession, AHostRespawnsInPlaceAndALivingPlayerCannotAskToRespawn) {
    NetworkPlayer& own = Local(*host);
    Kill(*host);
    s.group.Step(2);
    EXPECT_TRUE(own.gameOver);
    own.RespawnCharacter();
    EXPECT_EQ(own.health.get(), 200) << "a host's respawn is immediate";
    s.group.Step(2);
    EXPECT_FALSE(own.gameOver);

    s.OnServer(*c1).health = 150;
    Local(*c1).SendCommand(&NetworkPlayer::CmdRespawn);
    s.group.Step(3);
    EXPECT_EQ(host->log.Count(LogLevel::Warning, "Command CmdRespawn dropped: invalid arguments"), 1);
    EXPECT_EQ(s.OnServer(*c1).health.get(), 150);
}

TEST_F(PlayerSession, ABowOrArrowsPutTheBowInHandOnEveryCopy) {
    for (const char* name : {"Bow", "Arrow"}) {
        NetworkPlayer& own = Local(*c1);
        own.SetHandItem(Item(*c1, name));
        EXPECT_EQ(own.currentWeaponType, WeaponType::Bow) << name;
        ASSERT_NE(own.bowGameObject, nullptr);
        EXPECT_TRUE(own.bowGameObject->activeSelf()) << name;
        EXPECT_TRUE(own.arrowDirection->gameObject().activeSelf()) << name;
        EXPECT_EQ(own.spineAdjustment, glm::vec3(5, -30, -90));
        EXPECT_FLOAT_EQ(own.VPPlayer->hitRange, 60);
        ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).currentItemName.get() == name; }, 30)) << name;
        EXPECT_TRUE(CopyOf(*c2, *c1).bowGameObject->activeSelf()) << name;
        EXPECT_EQ(s.OnServer(*c1).currentWeaponType, WeaponType::Bow);
        EXPECT_EQ(s.OnServer(*c1).lastUsedItemName.get(), name);
    }
}

TEST_F(PlayerSession, BlocksHitAsFistsAndEachBlockAndWeaponGetsOneModel) {
    NetworkPlayer& own = Local(*c1);
    own.SetHandItem(Item(*c1, "Stone"));
    EXPECT_EQ(own.currentWeaponType, WeaponType::Voxel);
    EXPECT_FLOAT_EQ(own.VPPlayer->hitRange, 3);
    EXPECT_FLOAT_EQ(own.VPPlayer->hitDamage, static_cast<float>(own.meleeBluntDamage));
    EXPECT_FLOAT_EQ(own.VPPlayer->hitDelay, own.meleeHitDelay);
    GameObject* stone = own.currentItemGameObject;
    ASSERT_NE(stone, nullptr);
    own.SetHandItem(Item(*c1, "Sand"));
    GameObject* sand = own.currentItemGameObject;
    ASSERT_NE(sand, nullptr);
    EXPECT_NE(stone, sand);
    EXPECT_FALSE(stone->activeSelf());
    EXPECT_NE(stone->GetComponent<Renderer>()->material().mainTexture,
              sand->GetComponent<Renderer>()->material().mainTexture);

    own.SetHandItem(Item(*c1, "SwordCurved"));
    GameObject* sword = own.currentItemGameObject;
    own.SetHandItem(Item(*c1, "SwordCurved"));
    EXPECT_EQ(own.currentItemGameObject, sword);
    EXPECT_EQ(own.weaponsGameObjects.size(), 3u);
    EXPECT_EQ(own.spineAdjustment, glm::vec3(0, -90, -90));
    own.SetHandItem(Item(*c1, "Pistol"));
    ASSERT_NE(own.weaponTip, nullptr);
    EXPECT_EQ(own.weaponTip->gameObject().name(), "PistolTip");
}

TEST_F(PlayerSession, PuttingTheItemAwayReachesTheServerAndTheOthersAndLateJoinersSeeTheHand) {
    Local(*c1).SetHandItem(Item(*c1, "Pistol"));
    ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).currentItemName.get() == "Pistol"; }, 30));
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType, WeaponType::Pistol);

    TestRuntime& c3 = s.Join("c3");
    s.group.Step(2);
    NetworkPlayer& seenByLate = CopyOf(c3, *c1);
    EXPECT_EQ(seenByLate.currentWeaponType, WeaponType::Pistol);
    ASSERT_NE(seenByLate.currentItemGameObject, nullptr);
    EXPECT_TRUE(seenByLate.currentItemGameObject->activeSelf());

    Local(*c1).UnSelectItem();
    ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).currentItemName.get().empty(); }, 30));
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType, WeaponType::None);
    ASSERT_TRUE(s.group.StepUntil([&] { return !CopyOf(*c2, *c1).currentItemGameObject->activeSelf(); }, 30));
    EXPECT_EQ(CopyOf(*c2, *c1).currentWeaponType, WeaponType::None);
}

TEST_F(PlayerSession, TheServerDropsCommandsWithBadArgumentsNamingTheCommand) {
    // Every line is asserted here, more than a peer may cause in a second elsewhere.
    net::NetworkServer::For(*host->runtime).connectionLimits.logLinesPerSecond = 100;
    NetworkPlayer& own = Local(*c1);
    const float nan = std::nanf("");
    own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, glm::vec3(0, nan, 0), glm::vec3(0, 0, 1), 3.0f, 20, false);
    own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, glm::vec3(1, 2, 3), std::string("NoSuchVoxel"), 1.0f, 0);
    own.SendCommand(&NetworkPlayer::CmdDropItem, 10, std::string("Bomb"), -1.0f, 0);
    own.SendCommand(&NetworkPlayer::CmdSendTextChat, std::string(5000, 'x'));
    own.SendCommand(&NetworkPlayer::CmdSetHandItem, 10, std::string("NoSuchThing"));
    s.group.Step(3);
    for (const char* cmd : {"CmdRaycastWeapon", "CmdPlaceVoxel", "CmdDropItem", "CmdSendTextChat"})
        EXPECT_EQ(host->log.Count(LogLevel::Warning, std::string("Command ") + cmd + " dropped: invalid arguments"), 1)
            << cmd;
    EXPECT_EQ(
        host->log.Count(LogLevel::Warning, "NetworkPlayer CmdSetHandItem itemCategory: General itemObjName: NoSuchThing"),
        1);
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType, WeaponType::None);

    // A good chat line reaches the others with the sender's name, not the sender.
    own.SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("ahoy"));
    const std::string line = "<color=cyan>Player2: ahoy</color>";
    ASSERT_TRUE(s.group.StepUntil([&] { return c2->log.Count(line) == 1 && host->log.Count(line) == 1; }, 30));
    EXPECT_EQ(c1->log.Count(line), 0);
}

}  // namespace
}  // namespace qs::test
