// The game as a player meets it, on an X server of the test's own (Xvfb) driven by real X events
// (xdotool): it opens on the lobby, the host button leads into a hosted game, Escape pauses it,
// and "Back to Lobby" returns to the lobby. Every step waits on what the game says it did.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Where the lobby's buttons are on a 1280x720 window (the menu's layout: the main column's rows
// at 270 + 58 per row, the pause menu's centred rows at 254 + 58 per row).
constexpr int COLUMN_X = 220, FIRST_ROW_Y = 270;
constexpr int PAUSE_X = 640, BACK_TO_LOBBY_Y = 254 + 3 * 58;

class LobbyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        xserver = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"});
        const auto number = xserver->WaitForLine("", 20s);
        if (!number || number->empty() || !std::isdigit(static_cast<unsigned char>((*number)[0])))
            GTEST_SKIP() << "Xvfb did not start here: " << xserver->Output();
        display = ":" + *number;
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    void TearDown() override { unsetenv("DISPLAY"); }

    // Runs xdotool with these arguments to its end; its exit status.
    int X(std::vector<std::string> args) {
        ChildProcess tool("/usr/bin/xdotool", args);
        return tool.Wait(20s).value_or(-1);
    }
    void Click(const std::string& window, int x, int y) {
        ASSERT_EQ(X({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}), 0);
        ASSERT_EQ(X({"click", "1"}), 0);
    }

    std::unique_ptr<ChildProcess> xserver;
    std::string display;
    TempDir data;
};

TEST_F(LobbyWindow, TheHostButtonLeadsIntoTheGameAndBackToLobbyReturnsToIt) {
    ChildProcess game("quarrystead", {"--data-dir", data.str(), "--size", "1280x720", "--port", "0", "--discovery-port",
                                      FreeUdpPortText(), "--view-distance", "4", "--exit-after", "240"});
    if (!game.WaitForOutput("The lobby is open (visit 1)", 120s)) {
        if (game.Output().find("No window could be opened") != std::string::npos) GTEST_SKIP() << "no OpenGL here";
        FAIL() << game.Output();
    }
    EXPECT_NE(game.Output().find("No server settings file found at"), std::string::npos);
    ChildProcess search("/usr/bin/xdotool", {"search", "--sync", "--name", "Quarrystead"});
    ASSERT_EQ(search.Wait(30s), 0) << search.Output();
    std::string window = search.Output().substr(0, search.Output().find('\n'));
    ASSERT_FALSE(window.empty());

    Click(window, COLUMN_X, FIRST_ROW_Y);  // "Host game"
    ASSERT_TRUE(game.WaitForOutput("Lobby: LocalGamePanel open", 60s)) << game.Output();
    Click(window, COLUMN_X, FIRST_ROW_Y);  // "New game", where "Host game" was
    ASSERT_TRUE(game.WaitForOutput("MainMenu HostGame", 60s)) << game.Output();
    ASSERT_TRUE(game.WaitForOutput("Player1 has joined", 120s)) << game.Output();
    // The hosted game says where it can be joined, as a dedicated server does.
    EXPECT_NE(game.Output().find("Hosting on "), std::string::npos) << game.Output();

    ASSERT_EQ(X({"windowfocus", "--sync", window}), 0);
    ASSERT_EQ(X({"key", "--window", window, "Escape"}), 0);
    ASSERT_TRUE(game.WaitForOutput("Game paused", 60s)) << game.Output();
    // "Back to Lobby". The window gives the pointer back a frame after the pause: a click that
    // came sooner still met mouse look, so it is made again until the game answers.
    bool back = false;
    for (int tries = 0; tries < 10 && !back; ++tries) {
        Click(window, PAUSE_X, BACK_TO_LOBBY_Y);
        back = game.WaitForOutput("Server stopped", 5s);
    }
    ASSERT_TRUE(back) << game.Output();
    EXPECT_TRUE(game.WaitForOutput("The lobby is open (visit 2)", 60s)) << game.Output();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60s), 0) << game.Output();
}

}  // namespace
}  // namespace qs::test
