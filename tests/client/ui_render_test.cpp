// The UI tree drawn through ImGui offscreen: rectangles where the anchors put them, colours,
// canvas-group opacity, sprites tinted and windowed by their texture offset and scale, the colour
// markup of texts, the crosshair, and events reaching widgets.
#include "client/gl/image.h"
#include "client/ui/ui_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/runtime_textures.h"
#include "engine/ui/text.h"
#include "gl_scene.h"
#include "support/temp_dir.h"
#include "support/ui_scene.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace qs::client {
namespace {

// Draws small UI trees through the real renderer into a window's back buffer and checks single
// pixels of the result. The fixture opens the window, then initialises the renderer with its
// context; a test builds widgets in the scene, and Draw steps the runtime for layout, renders once
// and reads the picture back for At to sample. Scene and framebuffer share one size, so a widget's
// coordinates are also pixel coordinates, with y counted from the bottom. The last test feeds SDL
// events into the renderer instead and counts button clicks.
constexpr int W = 320, H = 180;

class UiRenderTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so bodies may use window
    // and renderer without checking them. TearDown still runs after a skip, and its resets do
    // nothing on empty pointers.
    void SetUp() override {
        window = test::OpenTestWindow(ui.rt->log(), W, H);
        if (!window) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        UiSettings settings;
        settings.iconsFolder = icons.str();
        renderer = std::make_unique<UiRenderer>(ui.rt->log(), settings, ui.rt->assetsDir());
        ASSERT_TRUE(renderer->Init(window->sdl(), window->glContext()));
    }
    // The renderer was initialised with the window's GL context, so it goes first, while that
    // context still exists.
    void TearDown() override {
        renderer.reset();
        window.reset();
    }
    // Runs one frame and returns its pixels. The clear to opaque black makes an uncovered pixel
    // read exactly (0, 0, 0), which the tests use for "nothing drawn here". The frame is read from
    // the back buffer without a swap, since a swap may leave that buffer's contents undefined.
    Image Draw() {
        ui.rt.Step();  // lays the canvases out
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->Draw(*ui.rt, W, H);
        glReadBuffer(GL_BACK);
        return Image::ReadFramebuffer(W, H);
    }
    // Pixel in UI coordinates (origin bottom-left).
    static glm::ivec3 At(const Image& img, int x, int y) {
        // The picture's rows run top first, four bytes to a pixel, so y is flipped: y = 0 is row
        // 179, and At(img, 30, 35) reads row 144, byte (144 * 320 + 30) * 4. x and y must lie
        // inside the picture, as nothing checks them.
        const std::size_t i = (static_cast<std::size_t>(H - 1 - y) * W + x) * 4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }

    // SetUp hands this folder to the renderer while it is still empty. A test writes its sprites
    // later, so they have to be found when drawn, not when the renderer is initialised.
    qs::test::TempDir icons;  // sprites the tests write
    // Members are destroyed in reverse order, so this one is built before the window and outlives
    // it.
    test::DriverAllocations driver;
    qs::test::UiScene ui{W, H};
    std::unique_ptr<Window> window;
    std::unique_ptr<UiRenderer> renderer;
};

// Red covers x 10 to 49 and y 20 to 49, so the probes at x = 9 and y = 51 fall just outside it.
TEST_F(UiRenderTest, ImagesSitAtTheirRectanglesInTheirColours) {
    ui.ImageBox("Red", {10, 20}, {40, 30}).GetComponent<ui::Image>()->color = {1, 0, 0, 1};
    GameObject& faded = ui.ImageBox("Faded", {100, 20}, {40, 30});
    faded.GetComponent<ui::Image>()->color = {0, 1, 0, 1};
    faded.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
    const Image shot = Draw();
    EXPECT_EQ(At(shot, 30, 35), glm::ivec3(255, 0, 0));
    EXPECT_EQ(At(shot, 9, 35), glm::ivec3(0, 0, 0));   // just left of it
    EXPECT_EQ(At(shot, 30, 51), glm::ivec3(0, 0, 0));  // just above it
    // Full green at a group alpha of 0.5 over black gives 255 * 0.5, about 128; the margin of 3
    // allows for rounding in the blend.
    const glm::ivec3 half = At(shot, 120, 35);
    EXPECT_NEAR(half.g, 128, 3);
    EXPECT_EQ(half.r, 0);
}

TEST_F(UiRenderTest, SpritesAreTintedAndShowThePartTheirOffsetAndScalePick) {
    // Four texels: red and green on top, blue and white below.
    const glm::ivec3 RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, WHITE{255, 255, 255}, YELLOW{255, 255, 0};
    Image quads;
    quads.width = quads.height = 2;
    quads.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(quads.WritePng((icons.path() / "quads.png").string()));

    struct Case {
        const char* what;
        glm::vec2 offset, scale;
        ui::Color color;
        glm::ivec3 lowerLeft, lowerRight, upperLeft, upperRight;  // quarters of the rectangle
    };
    // A point's texture coordinate is offset + scale * position, with v counted from the bottom.
    // The probes sit at 0.25 and 0.75 of the rectangle. For the scrolled case the lower left gives
    // (0.75, 0.75), the green texel, and the lower right gives u = 1.25, which wraps to 0.25 and
    // lands on red. The mirrored case turns u = 0.25 into 0.75, swapping left and right. The
    // tinted case sees just the white texel, which multiplied by yellow is yellow.
    const Case cases[] = {
        {"whole sprite", {0, 0}, {1, 1}, ui::colors::WHITE, BLUE, WHITE, RED, GREEN},
        {"one texel, tinted", {0.5f, 0}, {0.5f, 0.5f}, {1, 1, 0, 1}, YELLOW, YELLOW, YELLOW, YELLOW},
        {"scrolled half way, repeating", {0.5f, 0.5f}, {1, 1}, ui::colors::WHITE, GREEN, RED, WHITE, BLUE},
        {"mirrored", {1, 0}, {-1, 1}, ui::colors::WHITE, WHITE, BLUE, GREEN, RED},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The boxes start at x = 10, 60, 110 and 160 and are 40 wide, so 10 black pixels separate
        // neighbours and one frame serves the whole table. The checking loop computes the same
        // positions again; change both together.
        auto& image = *ui.ImageBox(cases[i].what, {10.0f + 50.0f * static_cast<float>(i), 10}, {40, 40})
                           .GetComponent<ui::Image>();
        image.sprite = "quads";
        image.textureOffset = cases[i].offset;
        image.textureScale = cases[i].scale;
        image.color = cases[i].color;
    }
    const Image shot = Draw();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int x = 10 + 50 * static_cast<int>(i), y = 10;
        EXPECT_EQ(At(shot, x + 10, y + 10), c.lowerLeft) << c.what;
        EXPECT_EQ(At(shot, x + 30, y + 10), c.lowerRight) << c.what;
        EXPECT_EQ(At(shot, x + 10, y + 30), c.upperLeft) << c.what;
        EXPECT_EQ(At(shot, x + 30, y + 30), c.upperRight) << c.what;
    }
}

TEST_F(UiRenderTest, RuntimeTexturesAreShownTopRowUpAndUploadedAgainWhenReplaced) {
    // Makes a new 2x2 texture, so rgba must hold 16 bytes.
    auto texture = [](std::vector<std::uint8_t> rgba) {
        auto t = std::make_shared<ui::RuntimeTexture>();
        t->width = t->height = 2;
        t->rgba = std::move(rgba);
        return t;
    };
    // Red on the top row, blue below (rows top first, as a decoded picture has them).
    auto& store = ui::RuntimeTextures::Of(*ui.rt);
    store.Set("ad", texture({255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
    // The widget holds a name, not the texture itself, so the later Set and Remove change what it
    // shows without touching the component. The box spans y 40 to 119: the probe at 110 is in the
    // upper half, the one at 50 in the lower.
    ui.Box("Ad", {100, 40}, {80, 80}).AddComponent<ui::RawImage>().texture = ui::RuntimeTextures::TextureName("ad");
    const Image first = Draw();
    EXPECT_EQ(At(first, 140, 110), glm::ivec3(255, 0, 0)) << "top";
    EXPECT_EQ(At(first, 140, 50), glm::ivec3(0, 0, 255)) << "bottom";
    store.Set("ad", texture(std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(At(Draw(), 140, 110), glm::ivec3(0, 255, 0));
    store.Remove("ad");
    EXPECT_EQ(At(Draw(), 140, 110), glm::ivec3(255, 255, 255)) << "only its own colour once the entry is gone";
}

TEST_F(UiRenderTest, TextMarkupColoursItsRunsAndTheCrosshairIsCentred) {
    GameObject& label = ui.Box("Label", {10, 100}, {300, 40});
    auto& text = label.AddComponent<ui::Text>();
    text.text = "<color=yellow>WWWW</color> <color=cyan>MMMM</color>";
    text.fontSize = 24;
    // The base colour is white on purpose: a run that lost its markup would be drawn white and
    // counted below. The space between the runs has no colour of its own but leaves no pixels.
    text.color = {1, 1, 1, 1};
    const Image shot = Draw();
    int yellow = 0, cyan = 0, white = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 10; x < 310; ++x) {
            const glm::ivec3 p = At(shot, x, y);
            // The thresholds count strongly coloured pixels and pass over the dimmer blends at
            // glyph edges.
            if (p.r > 200 && p.g > 200 && p.b < 60) ++yellow;
            if (p.r < 60 && p.g > 200 && p.b > 200) ++cyan;
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    EXPECT_GT(yellow, 30);
    EXPECT_GT(cyan, 30);
    EXPECT_EQ(white, 0) << "every run carries its own colour";
    EXPECT_GT(At(shot, W / 2, H / 2 + 4).r, 200) << "crosshair";
}

TEST_F(UiRenderTest, BestFitTextShrinksIntoItsRectangle) {
    GameObject& label = ui.Box("Label", {20, 20}, {100, 20});
    auto& text = label.AddComponent<ui::Text>();
    text.text = "WWWWWWWWWWWW";
    text.bestFit = true;
    // Far taller than the 20 pixel high box, so the text fits only if the size is really reduced.
    text.maxFontSize = 60;
    text.minFontSize = 4;
    text.color = {1, 1, 1, 1};
    const Image shot = Draw();
    int inside = 0, outside = 0, rightHalf = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Skips dark pixels and the 23 by 23 square around the screen centre. That square
            // begins at x = 149, well right of the label, so it hides no text that stays near its
            // box.
            if (At(shot, x, y).r < 128 || (std::abs(x - W / 2) < 12 && std::abs(y - H / 2) < 12)) continue;  // not the crosshair
            // The rectangle covers x 20 to 119 and y 20 to 39; the test allows one extra pixel on
            // the right and below, and two above.
            const bool in = x >= 20 && x < 121 && y >= 19 && y <= 41;
            (in ? inside : outside)++;
            if (in && x > 70) ++rightHalf;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0) << "text spilled out of its rectangle";
    EXPECT_GT(rightHalf, 10) << "the text should use the rectangle's width";
}

TEST_F(UiRenderTest, PointerEventsFromTheWindowReachTheButton) {
    GameObject& box = ui.ImageBox("Button", {50, 50}, {60, 40});
    auto& button = box.AddComponent<ui::Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    // The frame is needed for its layout step: it places the button before the pointer is tested
    // against it.
    Draw();
    auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;  // SDL's y grows downward
        return e;
    };
    // Window y = 180 - 60 = 120 is UI y = 60, so the pointer is at (70, 60), inside the box from
    // (50, 50) to (110, 90). A click takes both the press and the release.
    renderer->HandleEvent(mouse(SDL_MOUSEBUTTONDOWN, 70, H - 60), *ui.rt, H, true);
    renderer->HandleEvent(mouse(SDL_MOUSEBUTTONUP, 70, H - 60), *ui.rt, H, true);
    EXPECT_EQ(clicks, 1);
    // While the pointer is locked for mouse look, the UI sees no clicks.
    renderer->HandleEvent(mouse(SDL_MOUSEBUTTONDOWN, 70, H - 60), *ui.rt, H, false);
    renderer->HandleEvent(mouse(SDL_MOUSEBUTTONUP, 70, H - 60), *ui.rt, H, false);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qs::client
