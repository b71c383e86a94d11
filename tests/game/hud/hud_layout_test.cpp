// The HUD's layout on a desktop window and on a phone held either way: every piece lies wholly on
// the screen, and no two of them overlap, with every window of the HUD open at once.
#include "engine/ui/rect_transform.h"
#include "support/hud_rig.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

TEST(HudLayout, EveryPieceIsOnScreenAndNoTwoOverlapOnAnyWindowShape) {
    const char* pieces[] = {"PlayerName", "Health", "Score", "TopPlayers", "FPSShadow", "LifebarIndicator", "Console",
                            "Status", "Debug", "BuildMode", "QuickBar", "SelectedItem", "Inventory"};
    const struct {
        const char* shape;
        int width, height;
    } screens[] = {{"desktop", 1280, 720}, {"small desktop", 800, 600}, {"phone, wide", 2340, 1080}, {"phone, tall", 1080, 2340}};
    for (const auto& screen : screens) {
        HudRig rig(screen.width, screen.height);
        for (const char* piece : pieces) rig.Find(piece)->SetActive(true);
        rig.hud->ToggleInventoryVisibility(true);
        rig.Step(30);
        std::vector<ui::Rect> rects;
        for (const char* piece : pieces) {
            const ui::Rect r = rig.Find(piece)->GetComponent<ui::RectTransform>()->ScreenRect();
            EXPECT_GE(r.min.x, 0) << screen.shape << ": " << piece;
            EXPECT_GE(r.min.y, 0) << screen.shape << ": " << piece;
            EXPECT_LE(r.max.x, static_cast<float>(screen.width)) << screen.shape << ": " << piece;
            EXPECT_LE(r.max.y, static_cast<float>(screen.height)) << screen.shape << ": " << piece;
            rects.push_back(r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const ui::Rect both = rects[i].Intersect(rects[j]);
                EXPECT_TRUE(both.width() <= 0.5f || both.height() <= 0.5f)
                    << screen.shape << ": " << pieces[i] << " and " << pieces[j] << " overlap";
            }
    }
}

}  // namespace
}  // namespace qs::test
