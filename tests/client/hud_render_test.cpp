// The in-game HUD drawn offscreen as a player sees it mid-game: the console open with the command
// list, the top-player board, a target's life bar, the inventory panel open over the quick bar,
// the card of the item in hand, health and score. The picture matches the checked-in reference
// within a tolerance; QS_WRITE_REFERENCE=1 writes it anew. The built-in font is used, so every
// machine draws the same letters.
#include "client/gl/image.h"
#include "client/ui/ui_renderer.h"
#include "gl_scene.h"
#include "support/hud_rig.h"
#include "voxel/content_catalogue.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace qs::client {
namespace {

constexpr int W = 960, H = 540;
const std::string REFERENCE = std::string(QS_SOURCE_DIR) + "/tests/client/data/hud_reference.png";

class HudRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenTestWindow(rig.runtime().log(), W, H);
        if (!window) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        UiSettings settings;
        settings.fontFile.clear();  // ImGui's own font: the same on every machine
        settings.crosshair = false;
        renderer = std::make_unique<UiRenderer>(rig.runtime().log(), settings, rig.runtime().assetsDir());
        ASSERT_TRUE(renderer->Init(window->sdl(), window->glContext()));
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }
    Image Draw() {
        rig.Step();
        glViewport(0, 0, W, H);
        glClearColor(0.35f, 0.55f, 0.8f, 1);  // a sky behind it, as in play
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->Draw(rig.runtime(), W, H);
        glReadBuffer(GL_BACK);
        return Image::ReadFramebuffer(W, H);
    }
    void Show(const char* path, const std::string& text) {
        GameObject* o = rig.Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->SetActive(true);
        for (Transform* t = o->transform().parent(); t && t != &rig.hud->transform(); t = t->parent()) t->gameObject().SetActive(true);
        if (auto* label = o->GetComponent<ui::Text>()) label->text = text;
    }

    test::DriverAllocations driver;
    qs::test::HudRig rig{W, H};
    std::unique_ptr<Window> window;
    std::unique_ptr<UiRenderer> renderer;
};

TEST_F(HudRenderTest, TheHudWithConsoleBoardLifebarAndInventoryLooksLikeTheReference) {
    // What a player carries: the template's first items.
    const voxel::ContentCatalogue& content = rig.world.world->content();
    const char* items[] = {"SwordCurved", "Pistol", "Musket", "Bow", "Bomb", "Potion", "Planks", "Brick", "Glass", "Arrow", "Bone"};
    const float quantities[] = {1, 1, 1, 1, 5, 3, 64, 64, 32, 40, 1};
    rig.inventory().SetMaxQuickItems(9);
    for (int i = 0; i < 11; ++i) {
        rig.inventory().AddInventoryItem(content.Item(items[i]), quantities[i]);
        if (i < 9) rig.inventory().SetQuickItem(i, content.Item(items[i]));
    }
    rig.inventory().SetSelectedItemIndex(1);
    rig.hud->ShowSelectedItem(rig.inventory().GetSelectedItem());
    // The player's values and the board, as the local player writes them.
    Show("PlayerName", "Player1");
    Show("Health/HealthAmount", "150");
    Show("Score/ScoreText", "Score:1040");
    Show("TopPlayers", "<color=green>Top Players</color>\nPlayer1: 1040\n<color=red>Player2: 20</color>\n");
    Show("LifebarIndicator/TargetName", "Player2");
    rig.Find("LifebarIndicator/Lifebar/LifebarAmount")->transform().SetLocalScale({0.35f, 1, 1});
    // The console open with the list of commands, its line not being typed into (no caret).
    rig.hud->ToggleConsoleVisibility(true);
    rig.hud->AddMessage("<color=yellow>Player2 has joined the game</color>", 4, false, false);
    rig.hud->SubmitConsoleLine("/help");
    rig.hud->ToggleInventoryVisibility(true);
    rig.Step(40);  // the panel has slid up
    rig.events().SetSelectedGameObject(nullptr);

    const Image shot = Draw();
    if (std::getenv("QS_WRITE_REFERENCE")) {
        ASSERT_TRUE(shot.WritePng(REFERENCE));
        GTEST_SKIP() << "reference written to " << REFERENCE;
    }
    const Image reference = Image::Load(REFERENCE);
    ASSERT_FALSE(reference.empty()) << REFERENCE;
    const ImageDifference d = CompareImages(shot, reference, 48);
    // Drivers may round the edges of letters and icons a little differently; a missing window, a
    // misplaced panel or a text in the wrong place changes far more than this.
    EXPECT_FALSE(d.sizeMismatch);
    EXPECT_LT(d.meanAbsolute, 2.0);
    EXPECT_LT(d.fractionOver, 0.005);
    if (d.meanAbsolute >= 2.0 || d.fractionOver >= 0.005) shot.WritePng(::testing::TempDir() + "hud_actual.png");
}

}  // namespace
}  // namespace qs::client
