// The operator's console on a dedicated server with two players over the in-memory network:
// each command acts on the running server and answers what an operator needs to see, and lines
// it cannot run are answered with a short error.
#include "game/operations/operator_console.h"
#include "game/world/world_persistence.h"
#include "support/spine_session.h"
#include "support/temp_dir.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <regex>

namespace qs::test {
namespace {

struct ConsoleRig {
    explicit ConsoleRig(const std::string& dataDir = "", const std::function<void(Runtime&)>& beforeLobby = {})
        : server(Start(dataDir, beforeLobby)) {}
    TestRuntime& Start(const std::string& dataDir, const std::function<void(Runtime&)>& beforeLobby) {
        session.dataDir = dataDir;
        return session.Dedicated(beforeLobby);
    }
    std::vector<std::string> Run(const std::string& line) {
        answers.clear();
        console.Execute(line);
        return answers;
    }
    bool Answered(const std::string& fragment) const {
        for (const std::string& a : answers)
            if (a.find(fragment) != std::string::npos) return true;
        return false;
    }
    SpineSession session;
    TestRuntime& server;
    std::vector<std::string> answers;
    game::OperatorConsole console{*server.runtime, [this](const std::string& line) { answers.push_back(line); }};
};

TEST(OperatorConsole, PlayersStatusSayAndKickActOnTheRunningServer) {
    ConsoleRig rig;
    TestRuntime& one = rig.session.Join("one");
    TestRuntime& two = rig.session.Join("two");
    net::NetworkServer& server = net::NetworkServer::For(*rig.server.runtime);

    const auto players = rig.Run("players");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].rfind("Player1  connection ", 0), 0u) << players[0];
    EXPECT_NE(players[1].find("  health 100%  score "), std::string::npos) << players[1];
    const auto status = rig.Run("status");
    ASSERT_GE(status.size(), 5u);
    // The island's populators may have made creatures already, as its chunks grew.
    EXPECT_TRUE(std::regex_search(status[0], std::regex("^players 2/16, creatures \\d+, objects "))) << status[0];
    EXPECT_EQ(status[3].rfind("connections 2 (0 not authenticated); closed: none; dropped 0 messages, 0 commands", 0), 0u)
        << status[3];
    EXPECT_EQ(status[4], "the world is not kept on disk");

    EXPECT_EQ(rig.Run("say  the tide comes in "), std::vector<std::string>{"Said to 2 players: the tide comes in"});
    ASSERT_TRUE(rig.session.group.StepUntil([&] {
        return one.log.Contains("Server: the tide comes in") && two.log.Contains("Server: the tide comes in");
    }));

    const std::string secondId = players[1].substr(players[1].find("connection ") + 11);
    EXPECT_EQ(rig.Run("kick Player2"),
              std::vector<std::string>{"Kicked Player2 (connection " + secondId.substr(0, secondId.find(' ')) + ")"});
    ASSERT_TRUE(rig.session.group.StepUntil([&] { return server.connectionCount() == 1 && !net::NetworkClient::For(*two.runtime).isConnected(); }));
    EXPECT_EQ(rig.Run("players").size(), 1u);
    EXPECT_TRUE(rig.Run("status").size() >= 4 && rig.Answered("closed: kicked 1;")) << rig.answers[3];
    EXPECT_EQ(rig.Run("kick Player2"), std::vector<std::string>{"No player named 'Player2'; players shows who plays"});
}

TEST(OperatorConsole, LinesItCannotRunAreAnsweredWithAShortError) {
    ConsoleRig rig;
    const std::pair<const char*, const char*> cases[] = {
        {"bogus", "Unknown command 'bogus'; type help for the commands"},
        {"STATUS", "Unknown command 'STATUS'; type help for the commands"},
        {"status now", "'status' takes nothing after it; type help for the commands"},
        {"stop please", "'stop' takes nothing after it; type help for the commands"},
        {"say", "say needs a text: say TEXT"},
        {"kick   ", "kick needs a player's name: kick NAME"},
        {"kick \x1b[2J", "No player named '?[2J'; players shows who plays"},
        {"save", "This server does not keep its world on disk"},
    };
    for (const auto& [line, answer] : cases) EXPECT_EQ(rig.Run(line), std::vector<std::string>{answer}) << line;
    EXPECT_TRUE(rig.Run(" \t ").empty());
    EXPECT_EQ(rig.Run("help").size(), 7u);
    EXPECT_FALSE(rig.console.stopRequested());
}

TEST(OperatorConsole, SaveAnswersOnceTheWorldIsWrittenAndStopAsksTheServerToStop) {
    TempDir dir;
    ConsoleRig rig(dir.str(), [](Runtime& r) {
        game::WorldPersistenceSettings& s = game::WorldPersistence::Settings(r);
        s.enabled = true;
        s.name = "console";
        s.interval = 0;
    });
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*rig.server.runtime);
    ASSERT_TRUE(rig.session.group.StepUntil([&] { return world.isInitialized() && !world.isSaving(); }));
    ASSERT_TRUE(world.PlaceVoxel({3.5, 60.5, 3.5}, world.content().Voxel("Glass"), {.playSound = false}));

    EXPECT_EQ(rig.Run("save"), std::vector<std::string>{"Saving world 'console'"});
    ASSERT_TRUE(rig.session.group.StepUntil([&] { return rig.Answered("Saved world 'console' (save "); }));
    EXPECT_TRUE(rig.Answered(": 1 modified chunks in ")) << rig.answers.back();
    EXPECT_EQ(rig.Run("stop"), std::vector<std::string>{"Stopping: the world is saved, then the server stops"});
    EXPECT_TRUE(rig.console.stopRequested());
}

}  // namespace
}  // namespace qs::test
