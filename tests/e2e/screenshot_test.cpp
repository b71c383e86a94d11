// The windowed program as a content worker and CI use it: a screenshot of the island written
// offscreen at the asked size, the headless fallback without a display, and a refused bad size.
#include "png_size.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace qs {
namespace {

using namespace std::chrono_literals;

TEST(Screenshot, ViewWorldWritesAPictureOfTheAskedSize) {
    test::TempDir dir;
    const std::string shot = (dir.path() / "shot.png").string();
    // Offscreen rendering (llvmpipe), the silent sound device, and no leak report from the GL
    // driver's caches at exit, which would turn the exit status into a failure.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    test::ChildProcess game("quarrystead", {"--data-dir", dir.str(), "--view-world", "--screenshot", shot,
                                            "--after-frames", "20", "--size", "320x200", "--view-distance", "3"});
    auto code = game.Wait(120s);
    ASSERT_TRUE(code.has_value()) << game.Output();
    if (*code != 0 && game.Output().find("No window could be opened") != std::string::npos)
        GTEST_SKIP() << "no OpenGL context can be made on this machine";
    ASSERT_EQ(*code, 0) << game.Output();
    ASSERT_TRUE(std::filesystem::exists(shot));
    int w = 0, h = 0;
    ASSERT_TRUE(test::PngSize(shot, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_NE(game.Output().find("Screenshot written to"), std::string::npos);
}

TEST(Screenshot, WithoutADisplayTheGameRunsHeadless) {
    test::TempDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    test::ChildProcess game("quarrystead", {"--data-dir", dir.str(), "--exit-after", "1"});
    auto code = game.Wait(30s);
    ASSERT_TRUE(code.has_value()) << game.Output();
    EXPECT_EQ(*code, 0) << game.Output();
    EXPECT_NE(game.Output().find("No display found"), std::string::npos) << game.Output();
    EXPECT_NE(game.Output().find("starting headless"), std::string::npos) << game.Output();
}

TEST(Screenshot, ABadWindowSizeIsRefused) {
    int code = 0;
    const std::string out = test::RunAndRead({test::BinPath("quarrystead"), "--size", "wide", "--headless"}, &code);
    EXPECT_NE(code, 0);
}

}  // namespace
}  // namespace qs
