// Rectangle layout: anchors, pivots and offsets against the parent, canvas scaling, the transform
// as the source of position, and grid layouts.
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/text_metrics.h"
#include "support/ui_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs::ui {
namespace {

using test::UiScene;

// Sets up small UI scenes and compares the screen rectangles they compute with ones worked out by
// hand, y growing upwards. A UiScene supplies the runtime and canvas, objects are added under the
// canvas or another box, and ScreenRect is read after anchors, pivot, size or transform change.
// Plain rectangles answer at once, while grids and size fitters need ui.canvas->UpdateLayout()
// between a change and the reading. The tolerance absorbs float rounding, and the label names the
// failing step when many rectangles are checked in one test.
void ExpectRect(const Rect& actual, const Rect& expected, const char* label) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3) << label;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3) << label;
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3) << label;
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3) << label;
}

// The sizeDelta is added to the span between the anchors: with equal anchors it is the size
// itself, with spread anchors the difference from the span. The anchoredPosition runs from the
// anchors to the pivot.
struct AnchorCase {
    const char* label;
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect screen;
};

// Worked rows: for the top-right corner the anchor is (500,300), the offset puts the pivot on
// (495,295), and 40x30 reaches back to (455,265). For the horizontal band the span is 400 wide,
// less 20 gives 380 centred on x 300, so 110 to 490; its centre height is 200 plus 10, so 195 to
// 225.
TEST(RectTransform, AnchorsPivotAndOffsetsPlaceTheRectangleInItsParent) {
    // The parent covers (100,100)-(500,300) on an 800x600 screen at scale 1.
    const AnchorCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}, {{275, 190}, {325, 210}}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{100, 100}, {500, 300}}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 30}, {{455, 265}, {495, 295}}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {{110, 120}, {140, 160}}},
        {"horizontal band", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 10}, {-20, 30}, {{110, 195}, {490, 225}}},
        {"quarter area", {0.25f, 0.5f}, {0.75f, 1}, {0, 1}, {0, 0}, {0, 0}, {{200, 200}, {400, 300}}},
    };
    for (const auto& c : cases) {
        UiScene ui;
        auto& parent = ui.Box("parent", {100, 100}, {400, 200});
        // Created bare instead of through ui.Box, because the row itself supplies every layout
        // value.
        auto& child = ui.rt->scenes().Active().CreateObject("child", &parent.transform());
        auto& r = child.AddComponent<RectTransform>();
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.sizeDelta = c.sizeDelta;
        // Set after anchors, pivot and size, since the same anchored position means another place
        // once those change.
        r.SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(r.ScreenRect(), c.screen, c.label);
    }
}

// Offsets are distances from the anchor points to the matching corners, so an inset is positive at
// the lower left and negative at the upper right: 100+10 gives 110, 500-10 gives 490.
TEST(RectTransform, OffsetsStretchBetweenAnchors) {
    UiScene ui;
    auto& parent = ui.Box("parent", {100, 100}, {400, 200});
    auto& r = ui.rt->scenes().Active().CreateObject("c", &parent.transform()).AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {1, 1}, {10, 5}, {-10, -5});
    ExpectRect(r.ScreenRect(), {{110, 105}, {490, 295}}, "inset");
    EXPECT_EQ(r.offsetMin(), glm::vec2(10, 5));
    EXPECT_EQ(r.offsetMax(), glm::vec2(-10, -5));
    // Only the upper-right corner may move; the expected minimum stays (110,105), so the size has
    // to grow along with the position.
    r.SetOffsetMax({0, 0});
    ExpectRect(r.ScreenRect(), {{110, 105}, {500, 300}}, "max edge moved");

    // The dedicated-server notice band: anchors of the screen, zero offsets.
    auto& band = ui.rt->scenes().Active().CreateObject("band", &ui.canvasObject->transform()).AddComponent<RectTransform>();
    // Without offsets the corners lie on the anchors: 0.01 of 800 is 8, 0.99 of 800 is 792, and
    // 0.2 of 600 is 120.
    band.SetAnchors({0.01f, 0.01f}, {0.99f, 0.2f});
    ExpectRect(band.ScreenRect(), {{8, 6}, {792, 120}}, "band");
}

TEST(RectTransform, FollowsTheScreenWhenItIsResized) {
    UiScene ui;
    auto& r = ui.rt->scenes().Active().CreateObject("corner", &ui.canvasObject->transform()).AddComponent<RectTransform>();
    // With anchors and pivot all in the upper-right corner, the anchored position is the gap
    // between the two corners: 800-10 gives a right edge at 790, and 40 units back gives 750.
    r.anchorMin = r.anchorMax = r.pivot = {1, 1};
    r.sizeDelta = {40, 40};
    r.SetAnchoredPosition({-10, -10});
    ExpectRect(r.ScreenRect(), {{750, 550}, {790, 590}}, "800x600");
    // No layout pass follows, so ScreenRect has to work from the current screen size and not from
    // a stored rectangle. The right edge becomes 1024-10, which is 1014.
    ui.rt->Static<Screen>() = {1024, 768};
    ExpectRect(r.ScreenRect(), {{974, 718}, {1014, 758}}, "1024x768");
    EXPECT_EQ(r.anchoredPosition(), glm::vec2(-10, -10));
}

// The steps build on each other: every block starts from the position, anchors and parent size
// left by the one before, so moving or removing a step changes the later numbers.
TEST(RectTransform, MovingTheTransformMovesTheRectangle) {
    UiScene ui;
    auto& parent = ui.Box("parent", {100, 100}, {400, 200});
    auto& item = ui.Box("item", {0, 0}, {48, 48}, &parent);
    auto& r = *item.GetComponent<RectTransform>();
    // A slide sets the local position; the anchored position follows it.
    item.transform().SetLocalPosition({50, 50, 0});  // relative to the parent's pivot (its lower-left)
    ExpectRect(r.ScreenRect(), {{150, 150}, {198, 198}}, "local move");
    EXPECT_EQ(r.anchoredPosition(), glm::vec2(50, 50));
    // A drag puts the pivot on a screen point.
    item.transform().SetPosition({400, 250, 0});
    ExpectRect(r.ScreenRect(), {{400, 250}, {448, 298}}, "world move");
    // Back under its parent at local position zero: pivot on the parent's pivot.
    item.transform().SetParent(&ui.canvasObject->transform());
    // Leaving the parent and coming back may leave any local position behind; it is set explicitly
    // afterwards, so the result does not depend on what the two moves kept.
    item.transform().SetParent(&parent.transform(), false);
    item.transform().SetLocalPosition({0, 0, 0});
    ExpectRect(r.ScreenRect(), {{100, 100}, {148, 148}}, "reset");
    // The parent resizes: the anchored position holds, the rectangle follows its anchors.
    r.anchorMin = r.anchorMax = {1, 1};
    // The anchor is now the parent's upper-right corner, and the item's pivot is its own lower
    // left, so -48 makes the 48-unit item end exactly in that corner.
    r.SetAnchoredPosition({-48, -48});
    // The parent's corner moves from (500,300) to (400,200) and takes the item with it: 400-48 is
    // 352 and 200-48 is 152.
    parent.GetComponent<RectTransform>()->sizeDelta = {300, 100};
    ExpectRect(r.ScreenRect(), {{352, 152}, {400, 200}}, "parent resized");
    // A progress bar scaled on x shrinks towards its pivot.
    item.transform().SetLocalScale({0.25f, 1, 1});
    // The width becomes 48 * 0.25, which is 12. The left edge stays at 352 because the pivot is on
    // it.
    ExpectRect(r.ScreenRect(), {{352, 152}, {364, 200}}, "scaled");
}

TEST(CanvasScaler, ScaleWithScreenSize) {
    struct Case {
        int w, h;
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float scale;
    };
    using M = CanvasScaler::ScreenMatchMode;
    // Against 800x600, a 1600x600 screen has a width ratio of 2 and a height ratio of 1. A match
    // of 0 takes the width, 1 the height, and 0.5 their geometric mean, the root of 2. Expand
    // takes the smaller ratio and Shrink the larger.
    const Case cases[] = {
        {1600, 1200, M::MatchWidthOrHeight, 0, 2},  {1600, 600, M::MatchWidthOrHeight, 0, 2},
        {1600, 600, M::MatchWidthOrHeight, 1, 1},   {1600, 600, M::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
        {1600, 600, M::Expand, 0, 1},               {1600, 600, M::Shrink, 0, 2},
        {0, 0, M::MatchWidthOrHeight, 0, 1},  // minimised window: no division by zero
    };
    // One scaler serves all rows, which works because each row sets both mode and match again.
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {800, 600};
    for (const auto& c : cases) {
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ScaleFor({c.w, c.h}), c.scale, 1e-5) << c.w << "x" << c.h << " match " << c.match;
    }
    // In this mode the screen size and the reference resolution have no say; the factor comes back
    // as given.
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 1.5f;
    EXPECT_EQ(s.ScaleFor({100, 100}), 1.5f);
}

// Layout values stay in canvas units while ScreenRect answers in pixels: at scale 2 the canvas
// measures 800x600, and a box at 100 with size 50 covers pixels 200 to 300.
TEST(Canvas, ScaledCanvasKeepsTheReferenceLayout) {
    UiScene ui(1600, 1200);
    auto& scaler = ui.canvasObject->AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {800, 600};
    EXPECT_EQ(ui.canvas->size(), glm::vec2(800, 600));
    auto& box = ui.Box("box", {100, 100}, {50, 50});
    ExpectRect(box.GetComponent<RectTransform>()->ScreenRect(), {{200, 200}, {300, 300}}, "scaled box");
    auto& full = ui.rt->scenes().Active().CreateObject("full", &ui.canvasObject->transform()).AddComponent<RectTransform>();
    full.SetAnchors({0, 0}, {1, 1});
    ExpectRect(full.ScreenRect(), {{0, 0}, {1600, 1200}}, "full screen");
}

// The panel width fits exactly: 9 * 48 for the cells, 8 * 3 between them and 2 * 3 at the sides
// make 462. One unit less would leave room for eight columns.
TEST(GridLayoutGroup, PlacesActiveChildrenInCells) {
    UiScene ui;
    // The inventory belt: 9 columns of 48-unit slots with 3 units around and between them.
    auto& panel = ui.Box("panel", {0, 0}, {462, 54});
    auto& grid = panel.AddComponent<GridLayoutGroup>();
    grid.cellSize = {48, 48};
    grid.spacing = {3, 3};
    grid.padding = {3, 3, 3, 3};
    std::vector<GameObject*> slots;
    // The 10x10 size is a decoy: the grid has to replace it with the cell size.
    for (int i = 0; i < 11; ++i) slots.push_back(&ui.Box("slot" + std::to_string(i), {0, 0}, {10, 10}, &panel));
    slots[1]->SetActive(false);  // inactive children take no cell
    ui.canvas->UpdateLayout();
    // These are the cells that fit the panel, not the rows in use: ten active children need a
    // second row, yet the count stays at one.
    EXPECT_EQ(grid.CellCounts(), glm::ivec2(9, 1));
    auto rectOf = [](GameObject* g) { return g->GetComponent<RectTransform>()->ScreenRect(); };
    ExpectRect(rectOf(slots[0]), {{3, 3}, {51, 51}}, "first");
    ExpectRect(rectOf(slots[2]), {{54, 3}, {102, 51}}, "second active");
    // The ninth active child has index 8, and one column step is 48+3, so its left edge is 3 + 8 *
    // 51, which is 411.
    ExpectRect(rectOf(slots[9]), {{411, 3}, {459, 51}}, "ninth");
    // The tenth active child wraps to a second row below the first.
    ExpectRect(rectOf(slots[10]), {{3, -48}, {51, 0}}, "wrapped");

    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 2;
    // The start corner decides the order inside the block, the alignment where the block stands.
    // Two columns are narrower than the panel, so both are needed to put the first child at the
    // right edge, 462-3, and the second 51 units to its left.
    grid.childAlignment = TextAnchor::UpperRight;
    ui.canvas->UpdateLayout();
    ExpectRect(rectOf(slots[0]), {{411, 3}, {459, 51}}, "from the right");
    ExpectRect(rectOf(slots[2]), {{360, 3}, {408, 51}}, "second from the right");
}

TEST(ContentSizeFitter, AGrowingLogStaysScrollableToItsNewestLine) {
    UiScene ui;
    // The client's font: 20 units per line, 8 per character.
    std::string measured;
    // A fixed measure makes the heights exact and keeps the last text it was given, which shows
    // whether tags were removed before measuring.
    ui.rt->Static<TextMetrics>().measure = [&measured](const Text&, std::string_view text, float) {
        measured = text;
        float lines = 1 + static_cast<float>(std::count(text.begin(), text.end(), '\n'));
        return glm::vec2(8.0f * static_cast<float>(text.size()), 20.0f * lines);
    };
    auto& view = ui.ImageBox("Scroll View", {100, 100}, {200, 100});
    view.AddComponent<RectMask2D>();
    auto& scroll = view.AddComponent<ScrollRect>();
    auto& log = ui.Box("ConsoleText", {0, 0}, {0, 0}, &view);
    auto& r = *log.GetComponent<RectTransform>();
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    // With the pivot on the top edge, a taller text grows downwards and its first line stays in
    // place.
    r.pivot = {0.5f, 1};
    r.sizeDelta = {0, 0};
    r.SetAnchoredPosition({0, 0});
    auto& text = log.AddComponent<Text>();
    // Only the height is fitted; the width keeps coming from the anchors, 200 units across the
    // view.
    log.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll.content = &r;
    text.text = "<color=yellow>one</color>";
    ui.canvas->UpdateLayout();
    ExpectRect(r.ScreenRect(), {{100, 180}, {300, 200}}, "one line");
    EXPECT_EQ(measured, "one") << "the markup is not measured";
    for (int i = 0; i < 9; ++i) text.text += "\nline";
    ui.canvas->UpdateLayout();
    EXPECT_FLOAT_EQ(r.rect().height(), 200);
    // Zero is the bottom end: the text is 200 high in a view of 100, so it moves up by 100 and its
    // lower edge meets the view's.
    scroll.SetVerticalNormalizedPosition(0);
    ExpectRect(r.ScreenRect(), {{100, 100}, {300, 300}}, "scrolled to the newest line");

    // Without a client font the estimate still grows with the lines.
    ui.rt->Static<TextMetrics>().measure = nullptr;
    text.fontSize = 10;
    ui.canvas->UpdateLayout();
    // Ten lines at font size 10 give 115, that is 1.15 times the font size per line.
    EXPECT_NEAR(r.rect().height(), 10 * 11.5f, 1e-3);
}

// The fitter takes its height from the grid on the same object, replacing the initial 10: padding
// 10 and 10, three rows of 40 and two gaps of 5 make 150.
TEST(ContentSizeFitter, GridOfEntriesTakesItsPreferredHeight) {
    UiScene ui;
    auto& list = ui.Box("ServerList", {0, 0}, {300, 10});
    auto& grid = list.AddComponent<GridLayoutGroup>();
    grid.cellSize = {300, 40};
    grid.spacing = {0, 5};
    grid.padding = {0, 0, 10, 10};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 1;
    list.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) ui.Box("entry", {0, 0}, {1, 1}, &list);
    ui.canvas->UpdateLayout();
    EXPECT_FLOAT_EQ(list.GetComponent<RectTransform>()->rect().height(), 10 + 3 * 40 + 2 * 5 + 10);
}

}  // namespace
}  // namespace qs::ui
