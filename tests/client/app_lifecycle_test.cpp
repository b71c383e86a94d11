// The client's window and the application's lifecycle: SDL's minimise and focus events pause and
// resume the game, the pointer's visibility and its lock are applied apart, and a quit asked by
// the game ends the client's loop. Real SDL events in a hidden window.
#include "client/client_app.h"
#include "engine/app_lifecycle.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "gl_scene.h"
#include "support/quit_on_frame.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qs::client {
namespace {

struct HiddenClient {
    HiddenClient() : app(*rt, Settings()) {}
    static ClientSettings Settings() {
        ClientSettings s;
        s.window.width = 160;
        s.window.height = 90;
        s.window.hidden = true;
        s.window.vsync = false;
        s.fixedTimestep = true;
        return s;
    }
    // Queues a window event as the system would send it, then runs one frame.
    void Frame(const std::vector<SDL_WindowEventID>& events = {}) {
        for (SDL_WindowEventID id : events) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = static_cast<Uint8>(id);
            e.window.windowID = SDL_GetWindowID(app.window().sdl());
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        ASSERT_TRUE(app.Frame(1.0 / 60));
    }
    InputState& input() { return rt->Static<InputState>(); }

    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    ClientApp app;
};

TEST(ClientLifecycle, MinimisingOrLosingFocusPausesAndComingBackResumes) {
    HiddenClient c;
    if (!c.app.Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    c.Frame();
    AppLifecycle& lifecycle = AppLifecycle::Of(*c.rt);
    ASSERT_FALSE(lifecycle.paused());
    std::vector<bool> raised;
    lifecycle.pauseChanged.Subscribe([&](bool paused) {
        EXPECT_EQ(Runtime::Current(), &*c.rt) << "the game's handlers reach their runtime";
        raised.push_back(paused);
    });
    struct Step {
        std::vector<SDL_WindowEventID> events;
        std::vector<bool> expected;
        const char* line;  // logged in that frame, or null
    };
    const Step steps[] = {
        {{SDL_WINDOWEVENT_FOCUS_LOST}, {true}, "Paused: the window lost the focus"},
        {{SDL_WINDOWEVENT_MINIMIZED}, {}, nullptr},
        {{SDL_WINDOWEVENT_RESTORED}, {}, nullptr},  // still without the focus
        {{SDL_WINDOWEVENT_FOCUS_GAINED}, {false}, "Resumed: the window is back in the foreground"},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST}, {true}, "Paused: the window is minimised"},
        {{SDL_WINDOWEVENT_MAXIMIZED}, {}, nullptr},  // back, but not focused yet
        {{SDL_WINDOWEVENT_FOCUS_GAINED}, {false}, "Resumed: the window is back in the foreground"},
        {{SDL_WINDOWEVENT_SIZE_CHANGED}, {}, nullptr},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        raised.clear();
        c.rt.log.Clear();
        c.Frame(steps[i].events);
        EXPECT_EQ(raised, steps[i].expected) << "step " << i;
        if (steps[i].line) EXPECT_EQ(c.rt.log.Count(steps[i].line), 1) << "step " << i;
        else EXPECT_FALSE(c.rt.log.Contains("Paused") || c.rt.log.Contains("Resumed")) << "step " << i;
    }
}

TEST(ClientLifecycle, PointerVisibilityIsAppliedApartFromTheLock) {
    HiddenClient c;
    if (!c.app.Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    struct Case {
        bool locked, visible;
        int shown;  // what SDL was told: the pointer drawn over the window when not locked
    };
    const Case cases[] = {
        {false, false, SDL_DISABLE},  // hidden, not captured
        {true, false, SDL_DISABLE},
        {false, false, SDL_DISABLE},  // the lock ended: still hidden, as the game asked
        {true, true, SDL_ENABLE},     // captured (and so not drawn) while its visibility stays on
        {false, true, SDL_ENABLE},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        c.input().cursorLocked = cases[i].locked;
        c.input().cursorVisible = cases[i].visible;
        c.Frame();
        c.Frame();  // a second frame: what the UI drew must not have changed it
        EXPECT_EQ(c.app.window().pointerLocked(), cases[i].locked) << "case " << i;
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), cases[i].shown) << "case " << i;
    }
}

TEST(ClientLifecycle, QuitEndsTheWindowedLoop) {
    HiddenClient c;
    if (!c.app.Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    auto& quitter = c.rt->scenes().Active().CreateObject("menu").AddComponent<qs::test::QuitOnFrame>(4);
    const std::atomic<bool> stop{false};
    c.app.Run(stop, 60);  // only a loop that ignores the request runs that long
    EXPECT_EQ(quitter.updates, 4);
    EXPECT_FALSE(c.app.Frame(1.0 / 60)) << "a frame after the request does not run";
    EXPECT_EQ(quitter.updates, 4);
}

}  // namespace
}  // namespace qs::client
