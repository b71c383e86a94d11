// The real programs over ENet on loopback: a dedicated server and two headless bots. Each says a
// line into its console; the other's log shows it with the sender's name. One throws a bone
// straight up and walks away, the other steps onto the spot and catches it: its log shows the
// item-received text and its inventory with the bone in it.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

namespace qs {
namespace {

using namespace std::chrono_literals;

// Joins second, settles, says hello, and throws its bone up before walking off.
constexpr const char* THROWER = R"(wait until Player1 within 20
wait 2
say hello from the thrower
say /help
select Bone
look 0 -89
throw
walk back 1
wait until Player1 beyond 1000
)";

// Faces the thrower's start spot as soon as it arrives, says hello, and once the thrower has
// walked off steps onto that spot, where the bone comes down.
constexpr const char* CATCHER = R"(wait until Player2 within 20
aim Player2
say hello from the catcher
wait until Player2 beyond 3
walk forward 0.4
wait 4
inventory
)";

TEST(ChatAndExchange, TwoBotsChatAndOneCatchesWhatTheOtherThrew) {
    const std::string discoveryPort = test::FreeUdpPortText();
    test::TempDir dir;
    auto args = [&](std::vector<std::string> a, const std::string& name) {
        a.insert(a.end(), {"--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255", "--exit-after", "90",
                           "--data-dir", dir.str() + "/" + name});
        return a;
    };
    const std::string thrower = dir.str() + "/thrower.bot", catcher = dir.str() + "/catcher.bot";
    std::ofstream(thrower) << THROWER;
    std::ofstream(catcher) << CATCHER;

    test::ChildProcess server("quarrystead-server", args({"--port", "0", "--bind", "127.0.0.1", "--seed", "1234"}, "server"));
    ASSERT_TRUE(server.WaitForOutput("Server listening on port", 20s)) << server.Output();
    std::smatch m;
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    const std::string address = "127.0.0.1:" + m[1].str();

    test::ChildProcess first("quarrystead", args({"--headless", "--connect", address, "--bot", catcher}, "catcher"));
    ASSERT_TRUE(first.WaitForOutput("Bot starts", 60s)) << first.Output();
    test::ChildProcess second("quarrystead", args({"--headless", "--connect", address, "--bot", thrower}, "thrower"));
    ASSERT_TRUE(first.WaitForOutput("Bot inventory: ", 90s)) << first.Output();
    ASSERT_TRUE(second.WaitForOutput("Bot: walk back 1", 30s)) << second.Output();
    for (test::ChildProcess* p : {&first, &second, &server}) {
        p->Signal(SIGTERM);
        ASSERT_EQ(p->Wait(30s), 0) << p->Output();
    }

    const std::string catcherLog = first.Output(), throwerLog = second.Output();
    // Each heard the other by name and saw its own line; a command is no chat.
    EXPECT_NE(catcherLog.find("] Player2: hello from the thrower\n"), std::string::npos) << catcherLog;
    EXPECT_NE(throwerLog.find("] Player1: hello from the catcher\n"), std::string::npos) << throwerLog;
    EXPECT_NE(catcherLog.find("] hello from the catcher\n"), std::string::npos) << catcherLog;
    EXPECT_EQ(catcherLog.find("/help"), std::string::npos) << catcherLog;
    // The bone left one and reached the other.
    EXPECT_NE(throwerLog.find("Bot used 1 Bone (0 left)"), std::string::npos) << throwerLog;
    EXPECT_NE(catcherLog.find("] Got: 1x Bone\n"), std::string::npos) << catcherLog;
    EXPECT_NE(catcherLog.find("Bot picked up 1 Bone (2 now)"), std::string::npos) << catcherLog;
    std::smatch inventory;
    ASSERT_TRUE(std::regex_search(catcherLog, inventory, std::regex("Bot inventory: ([^\n]*)")));
    EXPECT_NE(inventory[1].str().find("Bone 2"), std::string::npos) << inventory[1].str();
}

}  // namespace
}  // namespace qs
