// The real programs on 127.0.0.1: a dedicated server with a password, clients joining with the
// right and a wrong password, a client that finds nobody and says why, and the LAN search.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <regex>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Starts the real server and client programs as child processes and judges them by their exit
// codes and printed lines. For the fixture's tests SetUp launches a password-protected server on a
// port the system picks, reads that port from its output, and keeps it for the clients to connect
// to; TearDown stops the server and checks that it ended well. The LAN searches reach the server
// through a discovery port both sides are given. The option tests at the end need no server and
// run the programs alone.
std::string RandomPort() { return FreeUdpPortText(); }

class NetPrograms : public ::testing::Test {
protected:
    // The server's port is known only once it prints it, so waiting for that line also makes sure
    // that clients start after the server is listening. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override {
        discoveryPort = RandomPort();
        server = std::make_unique<ChildProcess>(
            "quarrystead-server",
            std::vector<std::string>{"--data-dir", (dir.path() / "server").string(), "--port", "0", "--password",
                                     "Open Sesame", "--discovery-port", discoveryPort, "--exit-after", "60"});
        auto line = server->WaitForLine("Server listening on port ", 20s);
        ASSERT_TRUE(line) << server->Output();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*line, m, std::regex("port (\\d+)")));
        // The match points into *line, so the port is copied out while that string is still alive.
        port = m[1];
    }
    // An exit code of 0 means the server handled SIGTERM and left by itself; a process killed by
    // the signal would be reported as 128 + 15 = 143.
    void TearDown() override {
        server->Signal(SIGTERM);
        EXPECT_EQ(server->Wait(20s), 0) << server->Output();
    }
    // Starts a headless client and returns while it is still running, so the caller has to wait
    // for it. Each client gets a numbered data folder, client1, client2 and so on, so two running
    // at once share no files. If a test stops early, destroying the returned object kills the
    // process.
    std::unique_ptr<ChildProcess> Client(std::vector<std::string> extra) {
        std::vector<std::string> args{"--headless", "--data-dir",
                                      (dir.path() / ("client" + std::to_string(++clients))).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>("quarrystead", args);
    }

    // Declared first and so destroyed last: the server's process object is gone before the folder
    // it writes into.
    TempDir dir;
    std::unique_ptr<ChildProcess> server;
    std::string port, discoveryPort;
    int clients = 0;
};

// The net id of the player a client's output names as its own, or empty. Creatures on the
// server take net ids too, so a player's id is whatever came next.
std::string LocalPlayerId(const std::string& output) {
    std::smatch m;
    return std::regex_search(output, m, std::regex("Spawned Player \\(net id (\\d+)\\), the local player")) ? m[1].str() : "";
}

TEST_F(NetPrograms, ARightPasswordJoinsAndAWrongOneIsRefused) {
    auto good = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "2"});
    EXPECT_EQ(good->Wait(30s), 0) << good->Output();
    EXPECT_NE(good->Output().find("Authentication accepted"), std::string::npos) << good->Output();
    EXPECT_FALSE(LocalPlayerId(good->Output()).empty()) << good->Output();
    // The log carries the join line as plain text; the colour markup is only for the HUD.
    EXPECT_NE(good->Output().find("] Player1 has joined"), std::string::npos) << good->Output();
    EXPECT_EQ(good->Output().find("<color="), std::string::npos) << good->Output();
    EXPECT_TRUE(server->WaitForLine("Player1 left", 20s)) << server->Output();

    auto wrong = Client({"--connect", "127.0.0.1:" + port, "--password", "open sesame", "--exit-after", "10"});
    EXPECT_EQ(wrong->Wait(30s), 2) << wrong->Output();
    EXPECT_NE(wrong->Output().find("Message: WRONG PASSWORD!"), std::string::npos) << wrong->Output();
    EXPECT_EQ(wrong->Output().find("Spawned"), std::string::npos) << wrong->Output();
    // The password never shows in either program's output.
    EXPECT_EQ(server->Output().find("Open Sesame"), std::string::npos);
    EXPECT_EQ(wrong->Output().find("open sesame"), std::string::npos);
}

TEST_F(NetPrograms, TwoClientsSeeEachOther) {
    auto first = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "4"});
    ASSERT_TRUE(first->WaitForLine("the local player", 20s)) << first->Output();
    auto second = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "1"});
    EXPECT_EQ(second->Wait(30s), 0) << second->Output();
    const std::string firstId = LocalPlayerId(first->Output()), secondId = LocalPlayerId(second->Output());
    ASSERT_FALSE(firstId.empty() || secondId.empty()) << first->Output() << second->Output();
    EXPECT_NE(second->Output().find("Spawned Player (net id " + firstId + ")\n"), std::string::npos) << second->Output();
    EXPECT_TRUE(first->WaitForLine("Removed Player (net id " + secondId + ")", 20s)) << first->Output();
    EXPECT_EQ(first->Wait(30s), 0) << first->Output();
}

TEST_F(NetPrograms, AClientThatNeverConnectsSaysWhyAndExitsWithOne) {
    // Nothing listens on port 1: leaving first, and the connect giving up first.
    const struct {
        std::vector<std::string> exitAfter;
        // Which reason appears depends on what comes first. Leaving after 2 cuts in before the 5
        // second connect limit; without --exit-after the limit itself ends the client. Both end
        // with exit code 1.
        std::string reason;
    } cases[] = {
        {{"--exit-after", "2"}, "Could not connect to server 127.0.0.1:1: still no answer when leaving"},
        {{}, "Could not connect to server 127.0.0.1:1: no answer within 5 s"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--connect", "127.0.0.1:1"};
        args.insert(args.end(), c.exitAfter.begin(), c.exitAfter.end());
        auto lost = Client(args);
        EXPECT_EQ(lost->Wait(30s), 1) << lost->Output();
        const std::string out = lost->Output();
        const auto reason = out.find(c.reason);
        EXPECT_NE(reason, std::string::npos) << out;
        // A reason that was not found is npos, the largest value, so this check fails then too.
        EXPECT_LT(reason, out.find("Client stopped")) << "the reason comes before the client stops\n" << out;
    }
}

TEST_F(NetPrograms, TheLanSearchListsTheServerOnce) {
    // The broadcast address of the loopback network keeps the search on this machine, and the
    // discovery port picked for this test keeps servers on other ports out of the count.
    auto search = Client({"--discover", "--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255",
                          "--exit-after", "2.5"});
    EXPECT_EQ(search->Wait(30s), 0) << search->Output();
    // One whole line: the address with the server's real port, a space and a whole number that may
    // be negative. The dots are escaped so that they match only dots.
    std::regex found("^quarrystead://127\\.0\\.0\\.1:" + port + " -?\\d+$");
    const std::string out = search->Output();
    int lines = 0;
    std::size_t from = 0;
    // Cuts the output at each newline and adds 1 for a line that matches in full. Text after the
    // last newline is not looked at.
    for (std::size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
        lines += std::regex_match(out.substr(from, nl - from), found);
    EXPECT_EQ(lines, 1) << out;
}

TEST_F(NetPrograms, AClientJoinsWithTheUriTheLanSearchPrinted) {
    auto search = Client({"--discover", "--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255",
                          "--exit-after", "2.5"});
    EXPECT_EQ(search->Wait(30s), 0) << search->Output();
    std::smatch m;
    const std::string out = search->Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("(quarrystead://127\\.0\\.0\\.1:" + port + ") -?\\d+\n")))
        << out;
    auto joined = Client({"--connect", m[1].str(), "--password", "Open Sesame", "--exit-after", "2"});
    EXPECT_EQ(joined->Wait(30s), 0) << joined->Output();
    EXPECT_FALSE(LocalPlayerId(joined->Output()).empty()) << joined->Output();
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

// The first list must appear in the help of both programs; the second is asked of the client
// alone, as connecting and searching are its side of the network.
TEST(NetProgramOptions, HelpExplainsEveryNetworkOption) {
    for (const std::string program : {"quarrystead", "quarrystead-server"}) {
        ChildProcess help(program, {"--help"});
        ASSERT_EQ(help.Wait(20s), 0) << help.Output();
        for (const char* option : {"--port", "--password", "--discovery-port", "--discovery-address", "QS_PASSWORD"})
            EXPECT_NE(help.Output().find(option), std::string::npos) << program << " " << option;
        if (program == "quarrystead") {
            for (const char* option : {"--connect", "--discover"})
                EXPECT_NE(help.Output().find(option), std::string::npos) << option;
        }
    }
}

TEST(NetProgramOptions, AMalformedAddressIsRefused) {
    // 99999 is above 65535, the highest port number, so the address has the right shape but an
    // impossible port. The message must name the expected form.
    ChildProcess bad("quarrystead", {"--headless", "--connect", "127.0.0.1:99999"});
    EXPECT_NE(bad.Wait(20s), 0);
    EXPECT_NE(bad.Output().find("HOST:PORT"), std::string::npos) << bad.Output();
}

}  // namespace
}  // namespace qs::test
