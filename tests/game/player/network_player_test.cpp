// The networked player with a host and two clients over the in-memory network: health, the
// death step and respawn (also of a remote client, which the server must bring back), the
// score reset, hand items on every copy, and the server's checks of command arguments.
#include "engine/input/input_state.h"
#include "engine/physics/character_controller.h"
#include "engine/render/renderer.h"
#include "game/world/network_damage_taker.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qs::test {
namespace {

using game::NetworkPlayer;
using game::WeaponType;

// The world is made on a worker thread: waits for it are bounded in frames, not scheduled.
constexpr int WORLD_FRAMES = 200000;

// Looks in the catalogue of the peer that will use the item, as each runtime has a world and
// content of its own. That world must already exist.
const voxel::ItemDefinition* Item(TestRuntime& t, const char* name) {
    return voxel::VoxelWorld::Instance(*t.runtime)->content().Item(name);
}

// A host and two clients. A player is looked at in three places: Local is the owner's own object,
// s.OnServer the server's copy and CopyOf what another peer sees. Most tests act through c1 and
// use c2 as the onlooker, which learns of changes only by way of the server.
class PlayerSession : public ::testing::Test {
protected:
    void SetUp() override {
        host = &s.Host();
        c1 = &s.Join("c1");
        c2 = &s.Join("c2");
        // Lets the new players and their first values reach all peers before a test reads them.
        s.group.Step(3);
    }
    // Goes through the server's damage path by way of the body's hit box instead of writing
    // health. 250 damage takes a full 200 to -50. The attacker is the host's player, so for the
    // host it is a hit on itself.
    void Kill(TestRuntime& victim) {
        auto* zone =
            s.OnServer(victim).transform().Find("BodyHitBox")->gameObject().GetComponent<game::NetworkDamageTaker>();
        s.World().CharacterGetDamage(zone, &s.OnServer(*host), 250);
    }
    // Each player's starting item comes with its world, which a worker thread makes in its own
    // time, and goes to the server like any other choice. A test about the hand waits for that
    // exchange first, or the starting item can overtake what the test put in hand.
    void SettleStartingHands() {
        // Done once each of the three players has a world and the other two peers show the same
        // hand name as its owner. For c1 that means the host's copy and c2's copy.
        ASSERT_TRUE(s.group.StepUntil([&] {
            for (TestRuntime* t : {host, c1, c2}) {
                if (!voxel::VoxelWorld::Instance(*t->runtime)->isInitialized()) return false;
                const std::string& hand = Local(*t).currentItemName.get();
                for (TestRuntime* on : {host, c1, c2}) {
                    if (on == t) continue;
                    const NetworkPlayer* copy = SpineSession::CopyOn(*on, Local(*t));
                    // A copy may not have been spawned on that peer yet, which counts as not
                    // settled rather than as a failure.
                    if (!copy || copy->currentItemName.get() != hand) return false;
                }
            }
            return true;
        }, WORLD_FRAMES));
    }
    NetworkPlayer& Local(TestRuntime& t) { return *SpineSession::LocalPlayer(t); }
    NetworkPlayer& CopyOf(TestRuntime& on, TestRuntime& owner) { return *SpineSession::CopyOn(on, Local(owner)); }

    SpineSession s;
    TestRuntime *host = nullptr, *c1 = nullptr, *c2 = nullptr;
};

TEST_F(PlayerSession, ScoreIsResetByTheServerForEveryNewPlayer) {
    EXPECT_EQ(s.OnServer(*c1).score.get(), 0);
    EXPECT_EQ(Local(*c1).score.get(), 0);
    EXPECT_EQ(CopyOf(*c2, *c1).score.get(), -1) << "another client never gets the score";
    // Before the reset arrives a player counts -1.
    GameObject* fresh = (*host)->templates().Instantiate("Player", (*host)->scenes().Active());
    EXPECT_EQ(fresh->GetComponent<NetworkPlayer>()->score.get(), -1);
    EXPECT_EQ(fresh->GetComponent<NetworkPlayer>()->health.get(), 200);
}

// StepUntil stops on the first frame where its condition holds, so the checks right after each
// wait see the very moment the world became ready and the moment the body was released.
TEST_F(PlayerSession, TheBodyWaitsForItsHomeChunkBeforeItWalks) {
    NetworkPlayer& own = Local(*c1);
    auto* controller = own.GetComponent<CharacterController>();
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*c1->runtime);
    ASSERT_TRUE(s.group.StepUntil([&] { return world.isInitialized(); }, WORLD_FRAMES));
    // If the controller were already on here, the player could fall through ground that has not
    // been made yet.
    EXPECT_FALSE(controller->enabled()) << "held while the wait runs (at least half a second)";
    ASSERT_TRUE(s.group.StepUntil([&] { return controller->enabled(); }, WORLD_FRAMES));
    // Looked up at the player's position as it is now, since that is the ground it is about to
    // walk on.
    const voxel::Chunk* home = world.GetChunkAt(glm::dvec3(own.transform().position()), false);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(world.IsChunkRendered(*home)) << "walking starts only on a chunk that is there";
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
    EXPECT_TRUE(Local(*c1).gameOver());
    EXPECT_FALSE(Local(*c1).body().firstPerson()->enabled());
    EXPECT_EQ(CopyOf(*c2, *c1).health.get(), -50);
    EXPECT_FALSE(CopyOf(*c2, *c1).gameOver()) << "other copies never run the death step";

    Local(*c1).RespawnCharacter();
    ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).health.get() == 200; }, 30))
        << "the server's copy lives again";
    EXPECT_EQ(s.OnServer(*c1).score.get(), 0);
    ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).health.get() == 200 && !Local(*c1).gameOver(); }, 30));
    EXPECT_TRUE(Local(*c1).body().firstPerson()->enabled());
    EXPECT_TRUE(s.OnServer(*c1).isAlive()) << "so it can be hit again";
    Kill(*c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return deaths == 2; }, 30));
}

TEST_F(PlayerSession, AHostRespawnsInPlaceAndALivingPlayerCannotAskToRespawn) {
    NetworkPlayer& own = Local(*host);
    Kill(*host);
    s.group.Step(2);
    EXPECT_TRUE(own.gameOver());
    own.RespawnCharacter();
    EXPECT_EQ(own.health.get(), 200) << "a host's respawn is immediate";
    s.group.Step(2);
    EXPECT_FALSE(own.gameOver());

    s.OnServer(*c1).health = 150;
    Local(*c1).SendCommand(&NetworkPlayer::CmdRespawn);
    ASSERT_TRUE(s.group.StepUntil(
        [&] { return host->log.Count(LogLevel::Warning, "Command CmdRespawn dropped: player still alive") == 1; }, 30));
    EXPECT_EQ(s.OnServer(*c1).health.get(), 150);
}

TEST_F(PlayerSession, ARespawnedPlayerKeepsFacingTheIslandFrameAfterFrame) {
    for (TestRuntime* t : {host, c1}) {
        NetworkPlayer& own = Local(*t);
        (*t)->Static<InputState>().cursorLocked = true;  // mouse look rewrites the facing every frame
        own.body().firstPerson()->SetYaw(own.body().firstPerson()->yaw() + 180);        // turned away from the island
        s.group.Step(5);
        Kill(*t);
        ASSERT_TRUE(s.group.StepUntil([&] { return own.gameOver(); }, 30));
        own.RespawnCharacter();
        ASSERT_TRUE(s.group.StepUntil([&] { return !own.gameOver() && own.isAlive(); }, 30));
        s.group.Step(120);
        const glm::vec3 p = own.transform().position();
        const glm::vec3 toAxis = glm::normalize(glm::vec3(-p.x, 0, -p.z));
        EXPECT_GT(glm::dot(own.transform().forward(), toAxis), 0.999f) << (t == host ? "host" : "c1") << " faces the island's axis";
    }
}

TEST_F(PlayerSession, ABowOrArrowsPutTheBowInHandOnEveryCopy) {
    SettleStartingHands();
    for (const char* name : {"Bow", "Arrow"}) {
        NetworkPlayer& own = Local(*c1);
        own.SetHandItem(Item(*c1, name));
        EXPECT_EQ(own.currentWeaponType(), WeaponType::Bow) << name;
        ASSERT_NE(own.body().bow(), nullptr);
        EXPECT_TRUE(own.body().bow()->activeSelf()) << name;
        EXPECT_TRUE(own.body().arrowDirection()->gameObject().activeSelf()) << name;
        EXPECT_EQ(own.hand().spineAdjustment(), glm::vec3(5, -30, -90));
        EXPECT_FLOAT_EQ(own.inventory()->hitRange, 60);
        ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).currentItemName.get() == name; }, 30)) << name;
        EXPECT_TRUE(CopyOf(*c2, *c1).body().bow()->activeSelf()) << name;
        EXPECT_EQ(s.OnServer(*c1).currentWeaponType(), WeaponType::Bow);
        EXPECT_EQ(s.OnServer(*c1).lastUsedItemName.get(), name);
    }
}

TEST_F(PlayerSession, BlocksHitAsFistsAndEachBlockAndWeaponGetsOneModel) {
    SettleStartingHands();
    NetworkPlayer& own = Local(*c1);
    const std::size_t startingModels = own.hand().modelsMade();  // the starting item's
    own.SetHandItem(Item(*c1, "Stone"));
    EXPECT_EQ(own.currentWeaponType(), WeaponType::Voxel);
    EXPECT_FLOAT_EQ(own.inventory()->hitRange, 3);
    EXPECT_FLOAT_EQ(own.inventory()->hitDamage, static_cast<float>(own.config().melee.meleeBluntDamage));
    EXPECT_FLOAT_EQ(own.inventory()->hitDelay, own.config().melee.meleeHitDelay);
    GameObject* stone = own.hand().model();
    ASSERT_NE(stone, nullptr);
    own.SetHandItem(Item(*c1, "Sand"));
    GameObject* sand = own.hand().model();
    ASSERT_NE(sand, nullptr);
    EXPECT_NE(stone, sand);
    EXPECT_FALSE(stone->activeSelf());
    EXPECT_NE(stone->GetComponent<Renderer>()->material().mainTexture,
              sand->GetComponent<Renderer>()->material().mainTexture);
    // The texture the client loads: the block's icon under textures/.
    EXPECT_EQ(stone->GetComponent<Renderer>()->material().mainTexture, "icons/" + Item(*c1, "Stone")->icon);

    own.SetHandItem(Item(*c1, "SwordCurved"));
    GameObject* sword = own.hand().model();
    own.SetHandItem(Item(*c1, "SwordCurved"));
    EXPECT_EQ(own.hand().model(), sword);
    EXPECT_EQ(own.hand().modelsMade(), startingModels + 3);
    EXPECT_EQ(own.hand().spineAdjustment(), glm::vec3(0, -90, -90));
    own.SetHandItem(Item(*c1, "Pistol"));
    ASSERT_NE(own.hand().weaponTip(), nullptr);
    EXPECT_EQ(own.hand().weaponTip()->gameObject().name(), "PistolTip");
}

TEST_F(PlayerSession, PuttingTheItemAwayReachesTheServerAndTheOthersAndLateJoinersSeeTheHand) {
    SettleStartingHands();
    Local(*c1).SetHandItem(Item(*c1, "Pistol"));
    ASSERT_TRUE(s.group.StepUntil([&] { return CopyOf(*c2, *c1).currentItemName.get() == "Pistol"; }, 30));
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType(), WeaponType::Pistol);

    TestRuntime& c3 = s.Join("c3");
    s.group.Step(2);
    NetworkPlayer& seenByLate = CopyOf(c3, *c1);
    EXPECT_EQ(seenByLate.currentWeaponType(), WeaponType::Pistol);
    ASSERT_NE(seenByLate.hand().model(), nullptr);
    EXPECT_TRUE(seenByLate.hand().model()->activeSelf());

    Local(*c1).UnSelectItem();
    ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).currentItemName.get().empty(); }, 30));
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType(), WeaponType::None);
    ASSERT_TRUE(s.group.StepUntil([&] { return !CopyOf(*c2, *c1).hand().model()->activeSelf(); }, 30));
    EXPECT_EQ(CopyOf(*c2, *c1).currentWeaponType(), WeaponType::None);
}

TEST_F(PlayerSession, TheServerDropsCommandsWithBadArgumentsNamingTheArgument) {
    SettleStartingHands();
    // Every line is asserted here, more than a peer may cause in a second elsewhere.
    net::NetworkServer::For(*host->runtime).connectionLimits.logLinesPerSecond = 100;
    NetworkPlayer& own = Local(*c1);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const std::string longName(NetworkPlayer::MAX_NAME_LENGTH + 1, 'x');
    const glm::vec3 ahead(0, 0, 1);
    // In the player's reach, so the argument under test is the one refused.
    const glm::vec3 at = s.OnServer(*c1).EyePosition() + ahead;
    const std::string handBefore = s.OnServer(*c1).currentItemName.get();
    struct Case {
        std::function<void()> send;
        const char* line;
    };
    const Case cases[] = {
        {[&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, glm::vec3(0, nan, 0), ahead, 3.0f, 20, false); },
         "Command CmdRaycastWeapon dropped: argument origin not finite"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, at, ahead, NetworkPlayer::MAX_RAY_LENGTH + 1, 20, false); },
         "Command CmdRaycastWeapon dropped: argument length out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, at, ahead, 3.0f, -1, false); },
         "Command CmdRaycastWeapon dropped: argument weaponDamage out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, at, std::string("NoSuchVoxel"), 1.0f, 0); },
         "Command CmdPlaceVoxel dropped: argument voxelTypeName not a known voxel type"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, at, longName, 1.0f, 0); },
         "Command CmdPlaceVoxel dropped: argument voxelTypeName too long"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, at, std::string("Stone"), 1.5f, 0); },
         "Command CmdPlaceVoxel dropped: argument amount out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, at, std::string("Stone"), 1.0f, 4); },
         "Command CmdPlaceVoxel dropped: argument textureRotation out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdSpawnArrow, at, glm::quat(nan, 0, 0, 0), std::string("Arrow")); },
         "Command CmdSpawnArrow dropped: argument rotation not finite"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdThrowBomb, at, ahead, 3, std::string("Bomb")); },
         "Command CmdThrowBomb dropped: argument itemCategory not a known item category"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdItemThrow, at, glm::vec3(inf, 0, 0), 10, std::string("Bomb")); },
         "Command CmdItemThrow dropped: argument direction not finite"},
        {[&] { own.SendCommand(&NetworkPlayer::UsePotion, longName); }, "Command UsePotion dropped: argument itemName too long"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdSetHandItem, 10, longName); },
         "Command CmdSetHandItem dropped: argument itemObjName too long"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdDropItem, 10, std::string("Bomb"), 0.0f, 0); },
         "Command CmdDropItem dropped: argument quantity out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdDropItem, 10, std::string("Bomb"), NetworkPlayer::MAX_QUANTITY * 2, 0); },
         "Command CmdDropItem dropped: argument quantity out of range"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdSendTextChat, std::string()); },
         "Command CmdSendTextChat dropped: argument text empty"},
        {[&] { own.SendCommand(&NetworkPlayer::CmdSendTextChat, std::string(NetworkPlayer::MAX_CHAT_LENGTH + 1, 'x')); },
         "Command CmdSendTextChat dropped: argument text too long"},
    };
    for (const Case& c : cases) {
        const int before = host->log.Count(LogLevel::Warning, c.line);
        c.send();
        ASSERT_TRUE(s.group.StepUntil([&] { return host->log.Count(LogLevel::Warning, c.line) == before + 1; }, 30)) << c.line;
    }
    // The bodies that show themselves did not run: no chat line went out, the hand did not change.
    EXPECT_FALSE(c2->log.Contains("Player2: "));
    EXPECT_EQ(s.OnServer(*c1).currentItemName.get(), handBefore);
    EXPECT_FALSE(host->log.Contains("NetworkPlayer CmdSetHandItem"));

    // A short name passes the row and reaches the body, which finds no such item.
    own.SendCommand(&NetworkPlayer::CmdSetHandItem, 10, std::string("NoSuchThing"));
    ASSERT_TRUE(s.group.StepUntil([&] {
        return host->log.Count(LogLevel::Warning, "NetworkPlayer CmdSetHandItem itemCategory: General itemObjName: NoSuchThing") == 1;
    }, 30));
    EXPECT_EQ(s.OnServer(*c1).currentWeaponType(), WeaponType::None);

    // A good chat line reaches the others with the sender's name, not the sender.
    own.SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("ahoy"));
    const std::string line = "Player2: ahoy";
    ASSERT_TRUE(s.group.StepUntil([&] { return c2->log.Count(line) == 1 && host->log.Count(line) == 1; }, 30));
    EXPECT_EQ(c1->log.Count(line), 0);
}

}  // namespace
}  // namespace qs::test
