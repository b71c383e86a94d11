// The real programs over ENet on loopback: a dedicated server and two headless clients joining
// the game scene; both joins reach the first client, the second client its own, and the second
// client's departure reaches the first.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <regex>

namespace qs {
namespace {

using namespace std::chrono_literals;

// As logged: plain text, the HUD's colour markup left out.
std::string Joined(int n) {
    // The "] " ties the name to the end of the log prefix, and the text after the number closes
    // it: Joined(1) gives "] Player1 has joined", which does not match Player11.
    return "] Player" + std::to_string(n) + " has joined";
}

TEST(SpineJoin, TwoClientsOfADedicatedServerSeeTheJoinsAndTheLeave) {
    const std::string discoveryPort = test::FreeUdpPortText();
    // The broadcast address of the loopback network keeps discovery traffic on this machine.
    const std::vector<std::string> lan = {"--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255"};
    test::TempDir serverData, data1, data2;
    // Takes the list by value, so the shared options are added to a private copy. The time limit
    // ends programs left over by a failed assertion.
    auto args = [&](std::vector<std::string> a) {
        a.insert(a.end(), lan.begin(), lan.end());
        a.insert(a.end(), {"--exit-after", "60"});
        return a;
    };
    test::ChildProcess server("quarrystead-server", args({"--port", "0", "--data-dir", serverData.str()}));
    ASSERT_TRUE(server.WaitForOutput("Server listening on port", 20s)) << server.Output();
    std::smatch m;
    // A named copy is needed because the match keeps iterators into the searched string, and it is
    // still read when the address is built.
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    const std::string address = "127.0.0.1:" + m[1].str();

    test::ChildProcess first("quarrystead", args({"--headless", "--connect", address, "--data-dir", data1.str()}));
    // The second client starts only after the first has joined. Numbers follow the order of
    // joining, so this is what makes them Player1 and Player2; the dedicated server itself takes
    // no number.
    ASSERT_TRUE(first.WaitForOutput(Joined(1), 30s)) << first.Output() << server.Output();
    test::ChildProcess second("quarrystead", args({"--headless", "--connect", address, "--data-dir", data2.str()}));
    ASSERT_TRUE(second.WaitForOutput(Joined(2), 30s)) << second.Output();
    // The second join must reach the client that was already there, not just the one that joined.
    ASSERT_TRUE(first.WaitForOutput(Joined(2), 10s)) << first.Output();
    // Both clients grow the server's island.
    for (test::ChildProcess* c : {&first, &second})
        EXPECT_NE(c->Output().find("The server generates world 'Island'"), std::string::npos) << c->Output();

    // Only the second client is stopped at this point, since the first must still be running to
    // report the departure.
    second.Signal(SIGINT);
    EXPECT_EQ(second.Wait(15s), 0) << second.Output();
    EXPECT_TRUE(first.WaitForOutput("] Player2 left the game", 15s)) << first.Output();
    // Both are signalled before either is waited for, so the client has to exit with 0 even while
    // its server is going down.
    first.Signal(SIGINT);
    server.Signal(SIGINT);
    EXPECT_EQ(first.Wait(15s), 0) << first.Output();
    EXPECT_EQ(server.Wait(15s), 0) << server.Output();
}

TEST(SpineJoin, HostFlagStartsAGameThatAClientJoins) {
    const std::string discoveryPort = test::FreeUdpPortText();
    test::TempDir hostData, clientData;
    test::ChildProcess host(
        "quarrystead", {"--headless", "--host", "--port", "0", "--discovery-port", discoveryPort, "--discovery-address",
                        "127.255.255.255", "--exit-after", "60", "--data-dir", hostData.str()});
    // The host is a player itself and takes number 1, so the client below becomes Player2. The
    // output is copied once after this wait, which relies on the listening line being logged
    // before the join.
    ASSERT_TRUE(host.WaitForOutput(Joined(1), 30s)) << host.Output();
    std::smatch m;
    const std::string out = host.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    test::ChildProcess client("quarrystead", {"--headless", "--connect", "127.0.0.1:" + m[1].str(), "--exit-after",
                                              "60", "--data-dir", clientData.str()});
    ASSERT_TRUE(client.WaitForOutput(Joined(2), 30s)) << client.Output();
    EXPECT_TRUE(host.WaitForOutput(Joined(2), 10s)) << host.Output();
    client.Signal(SIGINT);
    EXPECT_EQ(client.Wait(15s), 0) << client.Output();
    // The host must outlive the client's exit and log it, so it is signalled only afterwards.
    EXPECT_TRUE(host.WaitForOutput("] Player2 left the game", 15s)) << host.Output();
    host.Signal(SIGINT);
    EXPECT_EQ(host.Wait(15s), 0) << host.Output();
}

}  // namespace
}  // namespace qs
