// The game scene's HUD and the local player's values on it: every piece the player looks up is
// there, name, health after hits and at death, the score label after the server's reset, and the
// board shown and hidden.
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/scenes/game_hud.h"
#include "game/world/network_damage_taker.h"
#include "support/spine_session.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

// Reads a running session's HUD the way a viewer would see it. HudText finds a text by name under
// the GameUICanvas object of one runtime's scene, and the tests compare it with what the local
// player should have written there. Its lookups are dereferenced unchecked, so a wrong name
// crashes the test instead of failing an expectation. The second test changes health and board on
// the server's copy of the client's player and reads the result in the client's scene, so it steps
// the group until each change has crossed over.
ui::Text& HudText(TestRuntime& t, const char* name) {
    return *t->scenes().Find("GameUICanvas")->transform().FindDeep(name)->gameObject().GetComponent<ui::Text>();
}

TEST(PlayerHud, AHostsLocalPlayerFindsEveryPieceOfTheSceneHud) {
    SpineSession s;
    TestRuntime& host = s.Host();
    s.group.Step(2);
    game::NetworkPlayer& own = *SpineSession::LocalPlayer(host);
    EXPECT_TRUE(own.hud()->damageIndicator());
    EXPECT_TRUE(own.hud()->healthDisplay());
    EXPECT_TRUE(own.hud()->scoreDisplay());
    EXPECT_TRUE(own.hud()->topPlayersDisplay());
    ASSERT_TRUE(own.hud()->lifebarIndicator());
    EXPECT_TRUE(own.hud()->lifebarAmount());
    EXPECT_TRUE(own.hud()->targetName());
    EXPECT_TRUE(own.hud()->headshot());
    EXPECT_TRUE(own.hud()->lifebarAmount()->transform().IsChildOf(own.hud()->lifebarIndicator()->transform()));
    EXPECT_FALSE(own.hud()->lifebarIndicator()->activeSelf()) << "the life bar waits for a first hit";
    EXPECT_EQ(HudText(host, "PlayerName").text, own.playerName.get());
    EXPECT_EQ(HudText(host, "HealthAmount").text, "200");
    EXPECT_TRUE(host->scenes().Find("GameUICanvas")->transform().Find("Score/ScoreText")->gameObject().activeInHierarchy())
        << "the score shows with its player";
    int huds = 0;
    for (ui::Canvas* c : host->scenes().FindObjectsOfType<ui::Canvas>()) huds += c->gameObject().name() == game::GameHud::CANVAS;
    EXPECT_EQ(huds, 1) << "one HUD, not one per player";
    // With its windows closed the HUD takes the pointer only on the quick bar along the bottom:
    // a click anywhere above it reaches the game.
    ui::EventSystem& events = *ui::EventSystem::Current(*host);
    const ui::Screen& screen = host->Static<ui::Screen>();
    for (float x : {0.1f, 0.5f, 0.9f})
        for (float y : {0.2f, 0.5f, 0.9f})
            EXPECT_TRUE(events.RaycastAll({screen.width * x, screen.height * y}).empty()) << x << ", " << y;
    const auto bar = events.RaycastAll({screen.width * 0.5f, 20});
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front().gameObject->name(), "QuickSlot");
}

TEST(PlayerHud, TheLocalPlayersHudFollowsHealthScoreAndBoard) {
    SpineSession s;
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(s.group.StepUntil([&] { return HudText(c1, "ScoreText").text == "Score:0"; }, 30))
        << HudText(c1, "ScoreText").text;
    EXPECT_EQ(HudText(c1, "HealthAmount").text, "200");
    EXPECT_TRUE(c1->scenes().Find("GameUICanvas")->transform().Find("Health")->gameObject().activeSelf());

    auto* zone = s.OnServer(c1).transform().Find("HeadHitBox")->gameObject().GetComponent<game::NetworkDamageTaker>();
    s.World().CharacterGetDamage(zone, &s.OnServer(host), 25);
    ASSERT_TRUE(s.group.StepUntil([&] { return HudText(c1, "HealthAmount").text == "150"; }, 30))
        << "a head hit counts twice";
    auto* flash =
        c1->scenes().Find("GameUICanvas")->transform().Find("DamageIndicator")->gameObject().GetComponent<ui::Image>();
    EXPECT_TRUE(flash->enabled());
    EXPECT_EQ(glm::vec3(flash->color), glm::vec3(1, 0, 0)) << "a hit flashes red";
    EXPECT_GT(flash->color.a, 0.9f);
    s.group.Step(70);
    EXPECT_FALSE(flash->enabled()) << "and has faded after a second";
    ASSERT_TRUE(s.group.StepUntil([&] { return !HudText(c1, "TopPlayers").text.empty(); }, 30));
    EXPECT_TRUE(HudText(c1, "TopPlayers").gameObject().activeSelf());
    EXPECT_NE(HudText(c1, "TopPlayers").text.find("Player1: 20"), std::string::npos) << HudText(c1, "TopPlayers").text;

    s.OnServer(c1).NotifyTopPlayersChange("");
    ASSERT_TRUE(s.group.StepUntil([&] { return !HudText(c1, "TopPlayers").gameObject().activeSelf(); }, 30))
        << "an empty board hides it";

    s.World().CharacterGetDamage(zone, &s.OnServer(host), 500);
    ASSERT_TRUE(s.group.StepUntil([&] { return SpineSession::LocalPlayer(c1)->gameOver(); }, 30));
    EXPECT_EQ(HudText(c1, "HealthAmount").text, "0") << "the death step shows 0, not -850";
    EXPECT_FALSE(c1->scenes().Find("GameUICanvas")->transform().Find("DamageIndicator")->gameObject().activeSelf());
}

}  // namespace
}  // namespace qs::test
