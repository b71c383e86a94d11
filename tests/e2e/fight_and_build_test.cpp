// The real programs over ENet on loopback: a dedicated server and two headless clients, one of
// them a bot that shoots the other player, breaks the ground under its feet and places blocks. After
// it, the server, both clients and a third client that joined late hold the same terrain (their
// --world-hash lines agree), and every copy saw the shot player's health fall.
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

// The fighter: shoots the first player three times with the pistol from the start spots, then digs
// into the ground under its feet (three blows break even stone) and builds around it. The island
// is fixed by its seed, and the blocks still go out in several directions: where one would overlap
// the body or find nothing in reach, another lands.
constexpr const char* FIGHTER = R"(# fighter
# first both players settle on their start spots, whatever the machine's load
wait 4
select Pistol
wait 0.5
aim Player1
attack
wait 1.2
aim Player1
attack
wait 1.2
aim Player1
attack
wait 1
look 0 89
destroy
wait 0.7
destroy
wait 0.7
destroy
wait 0.7
walk forward 0.6
wait 2
look 0 40
place
wait 0.7
look 90 45
place
wait 0.7
look 180 45
place
wait 0.7
look 270 30
place
wait 0.7
look 45 30
place
wait 1.5
)";

TEST(FightAndBuild, EveryCopyAgreesOnTheTerrainAndSawTheShot) {
    const std::string discoveryPort = test::FreeUdpPortText();
    const std::vector<std::string> lan = {"--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255"};
    test::TempDir dir;
    auto args = [&](std::vector<std::string> a, const std::string& name, const std::string& exitAfter = "120") {
        a.insert(a.end(), lan.begin(), lan.end());
        a.insert(a.end(), {"--world-hash", "--exit-after", exitAfter, "--data-dir", dir.str() + "/" + name});
        return a;
    };
    const std::string script = dir.str() + "/fighter.bot";
    std::ofstream(script) << FIGHTER;

    // A fixed island, so the scenario meets the same slopes and trees on every run.
    test::ChildProcess server("quarrystead-server", args({"--port", "0", "--seed", "1234"}, "server"));
    ASSERT_TRUE(server.WaitForOutput("Server listening on port", 20s)) << server.Output();
    std::smatch m;
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    const std::string address = "127.0.0.1:" + m[1].str();

    test::ChildProcess target("quarrystead", args({"--headless", "--connect", address}, "target"));
    ASSERT_TRUE(target.WaitForOutput("Player Player1 is in the game", 30s)) << target.Output();
    test::ChildProcess fighter("quarrystead", args({"--headless", "--connect", address, "--bot", script}, "fighter"));
    ASSERT_TRUE(fighter.WaitForOutput("Bot finished its script", 90s)) << fighter.Output();

    // Late: it grows the island itself and is sent the edited chunks.
    test::ChildProcess late("quarrystead", args({"--headless", "--connect", address}, "late", "6"));
    ASSERT_EQ(late.Wait(60s), 0) << late.Output();
    for (test::ChildProcess* p : {&fighter, &target, &server}) {
        p->Signal(SIGTERM);
        ASSERT_EQ(p->Wait(30s), 0) << p->Output();
    }

    EXPECT_NE(server.Output().find("seed 1234 "), std::string::npos) << "the island --seed asks for";
    const std::string hash = WorldHashLine(server.Output());
    ASSERT_FALSE(hash.empty()) << server.Output();
    EXPECT_NE(hash.substr(17), "0") << "the fighter changed the terrain";
    EXPECT_EQ(WorldHashLine(fighter.Output()), hash) << fighter.Output();
    EXPECT_EQ(WorldHashLine(target.Output()), hash) << target.Output();
    EXPECT_EQ(WorldHashLine(late.Output()), hash) << late.Output();

    const std::string fighterLog = fighter.Output();
    EXPECT_NE(fighterLog.find("Bot placed"), std::string::npos) << fighterLog;
    EXPECT_NE(fighterLog.find("Bot hit Player1"), std::string::npos) << fighterLog;
    // The shot player's health fell on every copy.
    for (test::ChildProcess* p : {&server, &fighter, &target})
        EXPECT_NE(p->Output().find("Player Player1 health 200 -> "), std::string::npos) << p->Output();
    // The late joiner names those already there.
    EXPECT_NE(late.Output().find("Player Player1 is in the game"), std::string::npos) << late.Output();
    EXPECT_NE(late.Output().find("Player Player2 is in the game"), std::string::npos) << late.Output();
}

}  // namespace
}  // namespace qs
