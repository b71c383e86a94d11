// server.config in the working directory, run for real on 127.0.0.1: it makes the game a
// dedicated server, its world options reach the island a joining client is told of, the command
// line overrides them, a bad line is told and skipped; and a full server tells the client so,
// whose exit status says it.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// `program` started in `folder`, so that the server.config there is the one it reads.
std::unique_ptr<ChildProcess> StartIn(const TempDir& folder, const std::string& program, std::vector<std::string> args) {
    std::vector<std::string> all{"-C", folder.str(), BinPath(program)};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>("/usr/bin/env", all);
}

std::string PortOf(ChildProcess& server) {
    const auto line = server.WaitForLine(" --connect ", 60s);
    std::smatch m;
    if (!line || !std::regex_search(*line, m, std::regex(R"(--connect [0-9.]+:(\d+))"))) return "";
    return m[1];
}

std::unique_ptr<ChildProcess> Join(const TempDir& data, const std::string& name, const std::string& port, const char* seconds) {
    return std::make_unique<ChildProcess>(
        "quarrystead", std::vector<std::string>{"--headless", "--data-dir", (data.path() / name).string(), "--connect",
                                                "127.0.0.1:" + port, "--exit-after", seconds});
}

void Stop(ChildProcess& server) {
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30s), 0) << server.Output();
}

TEST(ServerConfig, AServerStartsFromTheFileInItsFolderWithItsWorldOptionsUnlessTheCommandLineSaysOtherwise) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> extra;
        const char* serving;  // how the server's join line begins
        const char* radius;   // the island radius a client is told
    } cases[] = {
        {"the game, asked for nothing", "quarrystead", {}, "server.config asks for server mode, so this runs as a dedicated server on ",
         "100"},
        {"the dedicated server, island size from its options", "quarrystead-server", {"--island-size", "0"}, "Dedicated server on ",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder, data;
        std::ofstream(folder.path() / "server.config") << "# a LAN party's server\nServerMode = 0\nislandSize=2\n"
                                                       << "cannibalsAmount=lots\nbirdsAmount=0\n";
        std::vector<std::string> args{"--data-dir", (data.path() / "server").string(), "--port", "0",
                                      "--discovery-port", FreeUdpPortText(), "--exit-after", "90"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto server = StartIn(folder, c.program, args);
        const std::string port = PortOf(*server);
        ASSERT_FALSE(port.empty()) << server->Output();
        const std::string out = server->Output();
        EXPECT_NE(out.find("Loading server settings from " + (folder.path() / "server.config").string()), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("] ") + c.serving), std::string::npos) << out;
        EXPECT_NE(out.find("server.config:4: skipped: 'lots' is not a whole number"), std::string::npos) << out;

        auto client = Join(data, "client", port, "3");
        EXPECT_EQ(client->Wait(60s), 0) << client->Output();
        EXPECT_NE(client->Output().find(std::string("(island radius ") + c.radius + ")"), std::string::npos) << client->Output();
        Stop(*server);
    }
}

TEST(ServerConfig, AFullServerTellsTheClientWhichExitsWithThree) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    TempDir folder, data;
    auto server = StartIn(folder, "quarrystead-server",
                          {"--data-dir", (data.path() / "server").string(), "--port", "0", "--bind", "127.0.0.1",
                           "--discovery-port", FreeUdpPortText(), "--max-players", "1", "--exit-after", "90"});
    const std::string port = PortOf(*server);
    ASSERT_FALSE(port.empty()) << server->Output();
    auto first = Join(data, "first", port, "20");
    ASSERT_TRUE(first->WaitForOutput("Authentication accepted", 60s)) << first->Output();
    auto second = Join(data, "second", port, "15");
    EXPECT_EQ(second->Wait(60s), 3) << second->Output();
    EXPECT_NE(second->Output().find("Disconnected from server: the server is full"), std::string::npos) << second->Output();
    EXPECT_NE(server->Output().find("refused: the server is full"), std::string::npos) << server->Output();
    first->Signal(SIGTERM);
    first->Wait(30s);
    Stop(*server);
}

}  // namespace
}  // namespace qs::test
