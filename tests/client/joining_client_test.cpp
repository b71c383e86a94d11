// A client that joins a host, in a hidden window driven by SDL events as a player's would be: it
// shows its own crosshair (the host's copy of the other player comes first in its scene), and
// Escape gives the pointer back so the mouse no longer turns the view.
#include "client/client_app.h"
#include "gl_scene.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace qs::client {
namespace {

constexpr int W = 320, H = 180;

TEST(JoiningClient, ShowsItsCrosshairAndEscapeGivesThePointerBack) {
    test::DriverAllocations driver;
    qs::test::SpineSession s;
    qs::test::TestRuntime& host = s.Host();
    qs::test::TestRuntime& joiner = s.Join("joiner");
    ClientSettings settings;
    settings.window.width = W;
    settings.window.height = H;
    settings.window.hidden = true;
    settings.window.vsync = false;
    settings.terrain.viewDistance = 1;
    settings.fixedTimestep = true;
    ClientApp app(*joiner.runtime, settings);
    if (!app.Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    auto frame = [&] {
        host.Step();
        ASSERT_TRUE(app.Frame(1.0 / 60));
    };
    game::NetworkPlayer* own = qs::test::SpineSession::LocalPlayer(joiner);
    ASSERT_NE(own, nullptr);
    auto* body = own->GetComponent<voxel::FirstPersonController>();
    ASSERT_TRUE(body && body->isActiveAndEnabled());
    body->crosshairColor = {1, 0, 1, 1};  // magenta: nothing else in the picture is
    for (int i = 0; i < 5; ++i) frame();
    auto crosshairShown = [&] {
        const Image shot = app.Capture();
        const std::size_t i = (static_cast<std::size_t>(H / 2) * W + W / 2) * 4;
        return shot.rgba[i] > 200 && shot.rgba[i + 1] < 60 && shot.rgba[i + 2] > 200;
    };

    const Uint32 window = SDL_GetWindowID(app.window().sdl());
    auto push = [&](SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        frame();
    };
    // How far (degrees) one sideways mouse motion turns the player.
    auto turn = [&] {
        const float before = own->transform().eulerAngles().y;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        e.motion.xrel = 20;
        push(e);
        return std::abs(std::remainder(own->transform().eulerAngles().y - before, 360.0f));
    };

    EXPECT_TRUE(crosshairShown()) << "the joining client draws no crosshair";
    EXPECT_TRUE(app.window().pointerLocked());
    EXPECT_GT(turn(), 1.0f);
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        push(e);
    }
    EXPECT_FALSE(app.window().pointerLocked()) << "Escape kept the pointer";
    EXPECT_FALSE(crosshairShown());
    EXPECT_EQ(turn(), 0.0f) << "mouse motion still turns the view after Escape";
}

}  // namespace
}  // namespace qs::client
