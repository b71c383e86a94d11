// The player's parts on their own, without a world, a network or the rest of the player: the
// cooldown credit, what the server copy carries and how the owner takes it over, health and
// score, and the HUD bindings.
#include "engine/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/player/attack_credit.h"
#include "game/player/player_hud.h"
#include "game/player/player_vitals.h"
#include "game/player/server_inventory.h"
#include "game/world/living_entity.h"
#include "net/networked_component.h"
#include "support/runtime_fixture.h"
#include "voxel/content_catalogue.h"

#include <gtest/gtest.h>

#include <climits>

namespace qs::test {
namespace {

using game::AttackCredit;

TEST(AttackCreditAlone, OnePressMayComeEarlyButTheRateHolds) {
    struct Case {
        const char* label;
        std::vector<double> presses;  // seconds
        std::vector<bool> allowed;
    };
    const double cooldown = 0.5;
    const Case cases[] = {
        {"at the cooldown", {0, 0.5, 1.0, 1.5}, {true, true, true, true}},
        {"one early press, then the next waits its turn", {0, 0.3, 0.7, 1.0}, {true, true, false, true}},
        {"jitter both ways", {0, 0.4, 1.1, 1.42, 2.0}, {true, true, true, true, true}},
        {"too early by far", {0, 0.1}, {true, false}},
    };
    for (const Case& c : cases) {
        AttackCredit credit;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const bool allowed = credit.Allows(c.presses[i], cooldown);
            EXPECT_EQ(allowed, c.allowed[i]) << c.label << ", press " << i;
            if (allowed) credit.Spend(c.presses[i], cooldown);
        }
    }
    // The next press waits for the item now in hand, as the client counts it, and a drink's extra.
    AttackCredit switched;
    switched.Spend(0, 2);  // a musket's shot
    EXPECT_TRUE(switched.Allows(0.5, 0.5)) << "a blade in hand half a second later";
    AttackCredit drink;
    drink.Spend(0, 0.5, 2);
    EXPECT_FALSE(drink.Allows(2.2, 0.5));
    EXPECT_TRUE(drink.Allows(2.3, 0.5));

    // A client pressing faster than the cooldown for a minute gets one press per cooldown, and one.
    AttackCredit credit;
    int accepted = 0;
    for (double t = 0; t < 60; t += 0.3)
        if (credit.Allows(t, cooldown)) {
            credit.Spend(t, cooldown);
            ++accepted;
        }
    EXPECT_LE(accepted, static_cast<int>(60 / cooldown) + 1);
    EXPECT_LE(credit.WaitFrom(60, cooldown), cooldown) << "and pressing on earns no debt beyond one cooldown";
}

TEST(ServerInventoryAlone, TakesWhatItCarriesAndTheOwnerTakesItsRecordOver) {
    TestRuntime t;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(*t);
    const voxel::ItemDefinition *bomb = content.Item("Bomb"), *potion = content.Item("Potion"), *sand = content.Item("Sand"),
                                *bow = content.Item("Bow");
    game::ServerInventory carried;
    carried.Fill(content, {{"Bomb", 5}, {"Potion", 3}, {"NoSuchThing", 2}});
    EXPECT_EQ(carried.entries().size(), 2u) << "an unknown item is left out";
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(carried.Take(bomb, 1)) << i;
    EXPECT_FALSE(carried.Take(bomb, 1)) << "the sixth bomb";
    EXPECT_FALSE(carried.Take(sand, 1));
    carried.Add(sand, 2.5f);
    EXPECT_TRUE(carried.Take(sand, 4)) << "what is left, when less";
    EXPECT_FALSE(carried.Holds(sand));

    // The owner holds more than the server (it spent ahead, or made things up): it takes the
    // server's record over, keeping the order and the selection of what stays.
    voxel::PlayerInventory own;
    own.AddInventoryItem(bow, 1);
    own.AddInventoryItem(potion, 3);
    own.AddInventoryItem(bomb, 8);
    own.SetSelectedItemIndex(1);
    carried.Add(bow, 1);
    ASSERT_TRUE(game::ServerInventory::Follow(carried.Encode(), content, own));
    ASSERT_EQ(own.count(), 2);
    EXPECT_EQ(own.items()[0].item, bow);
    EXPECT_EQ(own.items()[1].item, potion);
    EXPECT_FLOAT_EQ(own.GetItemQuantity(potion), 3);
    EXPECT_FLOAT_EQ(own.GetItemQuantity(bomb), 0);
    EXPECT_EQ(own.GetSelectedItem().item, potion);

    std::vector<std::uint8_t> broken = carried.Encode();
    broken.resize(broken.size() - 2);
    EXPECT_FALSE(game::ServerInventory::Follow(broken, content, own));
    EXPECT_EQ(own.count(), 2) << "a malformed record changes nothing";
}

// Synchronised fields to hold the vitals, as the player's are.
class VitalFields : public net::NetworkedComponent {
public:
    net::SyncField<std::int32_t> health{this, 200};
    net::SyncField<std::int32_t> score{this, -1};
    net::SyncField<std::string> board{this, ""};
};

TEST(PlayerVitalsAlone, HealthHasNoLowerBoundAndHealingStopsAtFull) {
    TestRuntime t;
    auto& fields = t->scenes().Active().CreateObject("Player").AddComponent<VitalFields>();
    game::PlayerVitals vitals(fields.health, fields.score, fields.board);
    vitals.ReceiveDamage(250);
    EXPECT_EQ(fields.health.get(), -50);
    EXPECT_FALSE(vitals.isAlive());
    EXPECT_FLOAT_EQ(vitals.GetHealthPercentage(), 0);
    vitals.Heal(300);
    EXPECT_EQ(fields.health.get(), 200);
    vitals.ReceiveDamage(100);
    EXPECT_FLOAT_EQ(vitals.GetHealthPercentage(), 0.5f);
    vitals.ReceiveDamage(INT_MAX);
    vitals.ReceiveDamage(INT_MAX);
    EXPECT_EQ(fields.health.get(), INT_MIN) << "saturates instead of wrapping to full health";
    vitals.ResetScore();
    vitals.IncreaseScore(20);
    vitals.NotifyTopPlayersChange("Player1: 20");
    EXPECT_EQ(fields.score.get(), 20);
    EXPECT_EQ(fields.board.get(), "Player1: 20");
}

class Target : public Component, public game::ILivingEntity {
public:
    int health = 100;
    void ReceiveDamage(game::ILivingEntity*, int) override {}
    bool isAlive() const override { return health > 0; }
    float GetHealthPercentage() const override { return health / 100.0f; }
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int) override {}
    void Disengage(game::ILivingEntity*) override {}
    std::string GetScreenName() const override { return "Crab"; }
    int GetScoreByHit() const override { return 0; }
    int GetScoreByKill() const override { return 0; }
};

TEST(PlayerHudAlone, ShowsHealthScoreBoardAndTheTargetsBar) {
    TestRuntime t;
    Scene& scene = t->scenes().Active();
    GameObject& hud = scene.CreateObject("GameUICanvas");
    auto child = [&](const char* name, GameObject& parent) -> GameObject& { return scene.CreateObject(name, &parent.transform()); };
    ui::Text& amount = child("HealthAmount", hud).AddComponent<ui::Text>();
    ui::Text& score = child("ScoreText", child("Score", hud)).AddComponent<ui::Text>();
    score.text = "Score:";
    ui::Text& board = child("TopPlayers", hud).AddComponent<ui::Text>();
    ui::Image& flash = child("DamageIndicator", hud).AddComponent<ui::Image>();
    GameObject& panel = child("LifebarIndicator", hud);
    GameObject& bar = child("LifebarAmount", child("Lifebar", panel));
    child("TargetName", panel).AddComponent<ui::Text>();
    GameObject& headshot = child("Headshot", panel);

    game::PlayerHud shown;
    shown.Bind(scene, {}, "Player1", 200);
    EXPECT_EQ(amount.text, "200");
    shown.ShowHealth(200, 150, 200);
    EXPECT_EQ(amount.text, "150");
    EXPECT_EQ(glm::vec3(flash.color), glm::vec3(1, 0, 0)) << "a hit flashes red";
    shown.ShowHealth(150, 200, 200);
    EXPECT_EQ(glm::vec3(flash.color), glm::vec3(0, 1, 0)) << "a heal flashes green";
    shown.FadeFlash(1.01f);
    EXPECT_FALSE(flash.enabled());
    shown.ShowScore(40);
    EXPECT_EQ(score.text, "Score:40");
    shown.ShowBoard("");
    EXPECT_FALSE(board.gameObject().activeSelf());

    auto& crab = scene.CreateObject("Crab").AddComponent<Target>();
    shown.UpdateLifebarIndicatorValues(&crab, &crab, 2, 10, 100);
    shown.ShowTargetDamageIndicator(10, 100);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(headshot.activeSelf());
    crab.health = 40;  // another's hit
    shown.ShowTargetDamageIndicator(11, 160);
    EXPECT_FALSE(headshot.activeSelf());
    shown.ShowTargetDamageIndicator(12, 220);
    EXPECT_FLOAT_EQ(bar.transform().localScale().x, 0.4f);
    Destroy(&crab.gameObject());
    t.Step();
    shown.ShowTargetDamageIndicator(12.1f, 230);
    EXPECT_FALSE(panel.activeSelf()) << "a destroyed target's bar goes";
    EXPECT_EQ(shown.target(), nullptr);
}

}  // namespace
}  // namespace qs::test
