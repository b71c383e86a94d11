// Full screen on an X server with no window manager (a bare Xvfb, as the test starts one): the
// window covers the display, its drawable follows the size the window really has, and a second
// toggle puts it back where it was at its old size.
#include "client/window/window.h"
#include "gl_scene.h"
#include "support/process.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qs::client {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the test's length, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_old) setenv(_name, _old->c_str(), 1);
        else unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST(Fullscreen, WithoutAWindowManagerF11CoversTheDisplayAndASecondOneGoesBack) {
    const std::string xvfb = "/usr/bin/Xvfb";
    if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "no Xvfb on this machine";
    qs::test::ChildProcess server(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    const auto number = server.WaitForLine("", 20s);
    if (!number || number->empty() || !std::isdigit(static_cast<unsigned char>((*number)[0])))
        GTEST_SKIP() << "Xvfb did not start here: " << server.Output();
    const std::string display = ":" + *number;
    ScopedEnv displayEnv("DISPLAY", display.c_str());
    ScopedEnv driverEnv("SDL_VIDEODRIVER", "x11");

    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    WindowSettings settings;
    settings.width = 480;
    settings.height = 270;
    settings.vsync = false;
    auto window = Window::Open(settings, rt->log());
    if (!window) GTEST_SKIP() << "no OpenGL context on the X server";
    ASSERT_EQ(window->videoDriver(), "x11");
    auto hasSize = [&](int w, int h) {
        window->PollEvents({});
        return window->width() == w && window->height() == h;
    };
    ASSERT_TRUE(hasSize(480, 270)) << window->width() << "x" << window->height();
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl(), &x, &y);

    window->ToggleFullscreen();
    EXPECT_TRUE(window->fullscreen());
    EXPECT_TRUE(hasSize(1024, 768)) << "drawing at " << window->width() << "x" << window->height();

    window->ToggleFullscreen();
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(hasSize(480, 270)) << "back at " << window->width() << "x" << window->height();
    int x2 = 0, y2 = 0;
    SDL_GetWindowPosition(window->sdl(), &x2, &y2);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
}

}  // namespace
}  // namespace qs::client
