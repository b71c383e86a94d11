// The windowed program as a content worker and CI use it: a screenshot of the island written
// offscreen at the asked size, the dedicated server it becomes without a display, and a refused
// bad size.
#include "png_size.h"
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>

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

// Asked for nothing where there is no display, the game serves as --dedicated does and says in
// one line where and how to join it; the display library's complaint stays out of the console,
// and the command from that line joins.
TEST(Screenshot, WithoutADisplayTheGameServesAndSaysHowToJoin) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"})
        unsetenv(name);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::string discoveryPort = test::FreeUdpPortText();
    test::TempDir serverData, clientData;
    test::ChildProcess server("quarrystead", {"--port", "0", "--discovery-port", discoveryPort, "--discovery-address",
                                              "127.255.255.255", "--exit-after", "60", "--data-dir", serverData.str()});
    const auto line = server.WaitForLine("join it with", 30s);
    ASSERT_TRUE(line) << server.Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*line, m,
                                  std::regex(R"(\] No display found, so this runs as a dedicated server on )"
                                             R"((\d+\.\d+\.\d+\.\d+):(\d+); join it with: (\S+) --connect \1:\2$)")))
        << *line;
    const std::string port = m[2];
    EXPECT_NE(port, "0");
    // Run from its build folder, where no PATH leads: the command names the game beside it.
    const std::string command = m[3];
    EXPECT_EQ(command, test::BinPath("quarrystead"));

    // Loopback, not the printed address: tests talk to this machine only.
    test::ChildProcess client(command, {"--headless", "--connect", "127.0.0.1:" + port, "--exit-after", "2",
                                        "--data-dir", clientData.str()});
    EXPECT_EQ(client.Wait(30s), 0) << client.Output();
    EXPECT_TRUE(server.WaitForLine("Player1 left", 20s)) << server.Output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(20s), 0) << server.Output();
    EXPECT_TRUE(std::filesystem::exists(serverData.path() / "logs" / "server.log"));
    for (const char* noise : {"XDG_RUNTIME_DIR", "running headless"})
        EXPECT_EQ(server.Output().find(noise), std::string::npos) << noise << " in\n" << server.Output();
}

TEST(Screenshot, ABadWindowSizeIsRefused) {
    int code = 0;
    const std::string out = test::RunAndRead({test::BinPath("quarrystead"), "--size", "wide", "--headless"}, &code);
    EXPECT_NE(code, 0);
}

// Where the game is installed on the PATH, the hint names it as a player types it.
TEST(JoinHint, NamesTheGameOnThePathByItsName) {
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (std::string(QS_BIN_DIR) + ":" + saved).c_str(), 1);
    test::TempDir data;
    test::ChildProcess server("quarrystead-server", {"--port", "0", "--discovery-port", test::FreeUdpPortText(),
                                                     "--discovery-address", "127.255.255.255", "--data-dir", data.str()});
    setenv("PATH", saved.c_str(), 1);
    const auto line = server.WaitForLine("join it with", 30s);
    ASSERT_TRUE(line) << server.Output();
    EXPECT_NE(line->find("; join it with: quarrystead --connect "), std::string::npos) << *line;
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(20s), 0) << server.Output();
}

}  // namespace
}  // namespace qs
