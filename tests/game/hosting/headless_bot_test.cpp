// A bot and the player watch in a real session over the in-memory network: the script turns and
// walks the local player through the world's input state (the server's copy follows), selects a
// quick slot, and ends; a wait until holds it for another player; a late joiner's watch names the players already there and reports a
// health change.
#include "engine/preferences.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/hosting/headless_bot.h"
#include "game/hosting/player_watch.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qs::test {
namespace {

// The bot and the watch are added to a client's manager object, which this helper finds, and are
// then judged by what the session does. A test hosts, joins clients, waits where needed for the
// client's world, adds the component and steps all runtimes together until a log line or a state
// appears. Positions and items are checked on the client and on the server's copy, so input that
// stayed local would fail. The step counts given to StepUntil are upper limits, not fixed waits.
GameObject& ManagerObject(TestRuntime& t) { return SpineSession::Manager(t).gameObject(); }

TEST(HeadlessBot, TheScriptTurnsWalksAndSelectsThroughTheInputState) {
    SpineSession s;
    s.Host();
    TestRuntime& c1 = s.Join("c1");
    game::NetworkPlayer* me = SpineSession::LocalPlayer(c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1.runtime)->isInitialized(); }, 600));
    // High above its start, where no hill of the island stands in the way of the walk.
    for (game::NetworkPlayer* copy : {me, &s.OnServer(c1)}) copy->transform().SetPosition(copy->transform().position() + glm::vec3(0, 60, 0));

    std::string error;
    auto script = game::BotScript::Parse("look 90 20\nwait 0.2\nwalk forward 1\nselect 2\n", "walk.bot", error);
    ASSERT_TRUE(script) << error;
    auto& bot = ManagerObject(c1).AddComponent<game::HeadlessBot>();
    bot.SetScript(*script);
    ASSERT_TRUE(s.group.StepUntil([&] { return c1.log.Contains("Bot: walk forward 1 (line 3)"); }, 1200));
    ASSERT_NE(me->body().firstPerson(), nullptr);
    EXPECT_NEAR(me->body().firstPerson()->yaw(), 90, 0.5);
    EXPECT_NEAR(me->body().firstPerson()->pitch(), 20, 0.5);
    const glm::vec3 start = me->transform().position();
    const glm::vec3 forward = me->transform().forward();

    ASSERT_TRUE(s.group.StepUntil([&] { return bot.finished(); }, 600));
    s.group.Step(10);
    const glm::vec3 moved = me->transform().position() - start;
    EXPECT_GT(glm::dot(moved, forward), 2.0f) << "walked forward";
    EXPECT_LT(std::abs(glm::dot(moved, glm::cross(forward, glm::vec3(0, 1, 0)))), 0.5f) << "not sideways";
    EXPECT_TRUE(s.group.StepUntil(
        [&] { return glm::distance(s.OnServer(c1).transform().position(), me->transform().position()) < 0.5f; }, 120))
        << "the server's copy followed";

    // Quick slot 2 by its number key; the hand follows on the server.
    const voxel::ItemDefinition* slot2 = me->inventory()->QuickItem(1);
    ASSERT_NE(slot2, nullptr);
    EXPECT_EQ(me->inventory()->selectedItemIndex(), me->inventory()->IndexOf(slot2));
    EXPECT_TRUE(s.group.StepUntil([&] { return s.OnServer(c1).currentItemName.get() == slot2->name; }, 60));
    EXPECT_EQ(c1.log.Count("Bot finished its script"), 1);
}

// Names follow the order of arrival: the host is Player1, c1 is Player2 and c2 is Player3, the one
// aimed at. The second line names nobody, and the script still has to reach its end.
TEST(HeadlessBot, AimFacesTheNamedPlayerAndAnUnknownNameIsSaid) {
    SpineSession s;
    s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1.runtime)->isInitialized(); }, 600));
    // The other player a few steps off, a little higher up.
    game::NetworkPlayer& other = s.OnServer(c2);
    game::NetworkPlayer* me = SpineSession::LocalPlayer(c1);
    s.group.Step(5);
    std::string error;
    auto script = game::BotScript::Parse("aim Player3\naim Nobody\n", "aim.bot", error);
    ASSERT_TRUE(script) << error;
    ManagerObject(c1).AddComponent<game::HeadlessBot>().SetScript(*script);
    ASSERT_TRUE(s.group.StepUntil([&] { return c1.log.Contains("Bot finished its script"); }, 1200));
    EXPECT_EQ(c1.log.Count("Bot cannot aim: no player Nobody in the game"), 1);
    // The position is read from c1's own copy of the other player, because the bot runs on that
    // client.
    const glm::vec3 theirs = SpineSession::CopyOn(c1, other)->transform().position();
    glm::vec3 flat = theirs - me->transform().position();
    // Only the horizontal direction is compared, since the difference in height goes into pitch.
    flat.y = 0;
    // Normalizing a vector of zero length gives no direction, so this has to hold before the next
    // line.
    ASSERT_GT(glm::length(flat), 0.5f) << "the players stand apart";
    // A product above 0.99 allows an error of about 8 degrees.
    EXPECT_GT(glm::dot(glm::normalize(flat), me->transform().forward()), 0.99f) << "faces the other player";
}

TEST(HeadlessBot, AWaitUntilHoldsTheScriptUntilThePlayerIsNearOrGone) {
    SpineSession s;
    s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1.runtime)->isInitialized(); }, 600));
    std::string error;
    auto script = game::BotScript::Parse("wait until Player3 within 5\nwait until Player3 beyond 1000\n", "until.bot", error);
    ASSERT_TRUE(script) << error;
    auto& bot = ManagerObject(c1).AddComponent<game::HeadlessBot>();
    bot.SetScript(*script);
    // The players start side by side: the first wait is over at once, the second holds.
    ASSERT_TRUE(s.group.StepUntil([&] { return c1.log.Contains("Bot: wait until Player3 beyond 1000 (line 2)"); }, 1200));
    s.group.Step(60);
    EXPECT_FALSE(bot.finished());
    // Gone from the game is beyond every distance.
    SpineSession::Manager(c2).StopClient();
    EXPECT_TRUE(s.group.StepUntil([&] { return bot.finished(); }, 120));
}

TEST(HeadlessBot, ABotThatDiesComesBackThroughTheRespawnMenuAndItsScriptGoesOn) {
    struct Case {
        const char* name;
        const char* script;
        int freeRespawns;
        int framesDead;  // at least, before the respawn
        const char* respawnLine;
    } cases[] = {
        {"by itself, after a while", "wait 3\njump\n", 0, static_cast<int>(game::HeadlessBot::AUTO_RESPAWN_DELAY * 60) - 2,
         "Bot respawns through the advertisement place (none is shown without a display)"},
        {"at once, as its script says", "respawn\njump\n", 1, 0, "Bot respawns with a free respawn (0 left)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpineSession s;
        s.Host();
        TestRuntime& c1 = s.Join("c1", [&c](Runtime& r) { game::FreeRespawnesController::AddFreeSpawns(r.prefs(), c.freeRespawns); });
        ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1.runtime)->isInitialized(); }, 600));
        std::string error;
        auto script = game::BotScript::Parse(c.script, "die.bot", error);
        ASSERT_TRUE(script) << error;
        auto& bot = ManagerObject(c1).AddComponent<game::HeadlessBot>();
        bot.SetScript(*script);
        ASSERT_TRUE(s.group.StepUntil([&] { return c1.log.Contains("Bot starts"); }, 600));
        game::NetworkPlayer& onServer = s.OnServer(c1);
        onServer.ReceiveDamage(nullptr, onServer.health.get() + 1);
        ASSERT_TRUE(s.group.StepUntil([&] { return c1.log.Contains("Bot died"); }, 120));
        int dead = 0;
        while (!c1.log.Contains(c.respawnLine) && dead < 600) {
            s.group.Step();
            ++dead;
        }
        EXPECT_GE(dead, c.framesDead);
        ASSERT_TRUE(c1.log.Contains(c.respawnLine)) << c1.log.Text();
        EXPECT_TRUE(s.group.StepUntil([&] { return onServer.isAlive(); }, 120)) << "alive on the server";
        EXPECT_EQ(game::FreeRespawnesController::GetFreeSpawns(c1->prefs()), 0);
        EXPECT_TRUE(s.group.StepUntil([&] { return bot.finished(); }, 600)) << "the script went on to its end";
        EXPECT_TRUE(c1.log.Contains("Bot: jump (line 2)"));
    }
}

TEST(PlayerWatch, ALateJoinerNamesThePlayersAlreadyThereAndReportsHealth) {
    SpineSession s;
    TestRuntime& host = s.Host();
    s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    // Added only after everyone has joined, so the lines below must come from players found at the
    // start and not from later arrivals.
    ManagerObject(c2).AddComponent<game::PlayerWatch>();
    s.group.Step(3);
    const game::NetworkPlayer& hostPlayer = s.OnServer(host);
    EXPECT_EQ(c2.log.Count("Player Player1 is in the game (net id " + std::to_string(hostPlayer.netId()) + ")"), 1);
    // Index 1 of the group is c1, which started second, after the host.
    EXPECT_EQ(c2.log.Count("Player Player2 is in the game (net id " + std::to_string(s.OnServer(s.group[1]).netId()) + ")"), 1);
    EXPECT_EQ(c2.log.Count("Player Player3 is in the game (net id " + std::to_string(s.OnServer(c2).netId()) +
                           "), this client"),
              1);

    // The change is made on the server and has to reach c2 before its watch can report it; the old
    // value in the line, 200, is the health before this.
    s.OnServer(s.group[1]).health = 150;
    ASSERT_TRUE(s.group.StepUntil([&] { return c2.log.Count("Player Player2 health 200 -> 150") == 1; }, 60));
    s.OnServer(s.group[1]).playerName = "Bob";
    // The report still uses the old name, which lets a reader of the log connect Bob with the
    // earlier lines.
    ASSERT_TRUE(s.group.StepUntil([&] { return c2.log.Count("Player Player2 is now called Bob") == 1; }, 60));
}

}  // namespace
}  // namespace qs::test
