// The real programs over ENet on loopback: a dedicated server, a client that stays at the spawn,
// and a bot that walks out beyond all the terrain the first has grown and digs and builds there.
// Once the bot has left, the client that stayed walks towards the place and grows it: it holds
// the same terrain as the server (their --world-hash lines agree), so no edit of a chunk it had
// not grown was lost.
#include "support/free_port.h"
#include "support/process.h"
#include "support/program_output.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

namespace qs {
namespace {

using namespace std::chrono_literals;
using test::WorldHashLine;

// The one who goes out (Player2): along yaw 0 the island of seed 1234 runs on as land well beyond
// what a client grows around it. There it digs, then walks on into the next chunk and builds:
// the chunk it dug in gets no placement, which would carry the digging along as a whole chunk.
constexpr const char* FAR_BUILDER = R"(# far builder
wait 3
look 0 0
walk forward 24
aim Player1
look 0 70
destroy
wait 0.7
destroy
wait 0.7
destroy
wait 0.7
look 0 0
walk forward 3
look 0 40
place
wait 0.7
look 90 40
place
wait 0.7
look 180 40
place
wait 1
)";

// The one who stays (Player1): at the spawn until the builder has come and gone again, then
// towards the place, close enough to grow it.
constexpr const char* STAYER = R"(# stayer
wait until Player2 within 20
wait until Player2 beyond 100000
look 0 0
walk forward 10
wait 2
)";

// What a client grows around its player: the content's visible distance, 6 chunks, on a circle.
constexpr double GROWN_REACH = 6.5 * 16;

TEST(FarEdits, AClientThatGrowsTheChunksOfFarEditsLaterHoldsThemAsTheServerDoes) {
    const std::string discoveryPort = test::FreeUdpPortText();
    const std::vector<std::string> lan = {"--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255"};
    test::TempDir dir;
    auto args = [&](std::vector<std::string> a, const std::string& name) {
        a.insert(a.end(), lan.begin(), lan.end());
        a.insert(a.end(), {"--world-hash", "--exit-after", "240", "--data-dir", dir.str() + "/" + name});
        return a;
    };
    const std::string farScript = dir.str() + "/far.bot", stayScript = dir.str() + "/stay.bot";
    std::ofstream(farScript) << FAR_BUILDER;
    std::ofstream(stayScript) << STAYER;

    test::ChildProcess server("quarrystead-server", args({"--port", "0", "--seed", "1234"}, "server"));
    ASSERT_TRUE(server.WaitForOutput("Server listening on port", 20s)) << server.Output();
    std::smatch m;
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    const std::string address = "127.0.0.1:" + m[1].str();

    test::ChildProcess stayer("quarrystead", args({"--headless", "--connect", address, "--bot", stayScript}, "stayer"));
    ASSERT_TRUE(stayer.WaitForOutput("Bot starts", 60s)) << stayer.Output();
    test::ChildProcess builder("quarrystead", args({"--headless", "--connect", address, "--bot", farScript}, "builder"));
    ASSERT_TRUE(builder.WaitForOutput("Bot finished its script", 120s)) << builder.Output();
    builder.Signal(SIGTERM);
    ASSERT_EQ(builder.Wait(30s), 0) << builder.Output();
    ASSERT_TRUE(stayer.WaitForOutput("Bot finished its script", 60s)) << stayer.Output();
    for (test::ChildProcess* p : {&stayer, &server}) {
        p->Signal(SIGTERM);
        ASSERT_EQ(p->Wait(30s), 0) << p->Output();
    }

    // The builder was out beyond what the stayer had grown when it dug.
    const std::string built = builder.Output();
    ASSERT_TRUE(std::regex_search(built, m, std::regex("Bot aims at Player1, ([0-9.]+) units away"))) << built;
    EXPECT_GT(std::stod(m[1].str()), GROWN_REACH + 8) << built;
    EXPECT_NE(built.find("Bot placed"), std::string::npos) << built;
    EXPECT_EQ(server.Output().find("changed chunks to connection"), std::string::npos) << "both joined an untouched world: every edit went live";

    const std::string hash = WorldHashLine(server.Output());
    ASSERT_FALSE(hash.empty()) << server.Output();
    EXPECT_NE(hash.substr(17), "0") << "the builder changed the terrain";
    EXPECT_EQ(WorldHashLine(builder.Output()), hash) << built;
    EXPECT_EQ(WorldHashLine(stayer.Output()), hash) << stayer.Output();
}

}  // namespace
}  // namespace qs
