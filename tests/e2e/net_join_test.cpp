// The real programs on 127.0.0.1: a dedicated server with a password, clients joining with the
// right and a wrong password, a client that finds nobody, and the LAN search.
#include "net_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace qs::test {
namespace {

const std::string BIN = QS_BIN_DIR;

std::string RandomPort() {
    std::random_device rd;
    return std::to_string(40000 + rd() % 20000);
}

class NetPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        discoveryPort = RandomPort();
        server = std::make_unique<ChildProcess>(std::vector<std::string>{
            BIN + "/quarrystead-server", "--data-dir", (dir.path() / "server").string(), "--port", "0", "--password",
            "Open Sesame", "--discovery-port", discoveryPort, "--exit-after", "60"});
        ASSERT_TRUE(server->started());
        auto line = server->WaitForLine("Server listening on port ", 20);
        ASSERT_TRUE(line) << server->output();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*line, m, std::regex("port (\\d+)")));
        port = m[1];
    }
    void TearDown() override {
        server->Terminate();
        EXPECT_EQ(server->Wait(20), 0) << server->output();
    }
    std::unique_ptr<ChildProcess> Client(std::vector<std::string> extra) {
        std::vector<std::string> args{BIN + "/quarrystead", "--headless", "--data-dir",
                                      (dir.path() / ("client" + std::to_string(++clients))).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(args);
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> server;
    std::string port, discoveryPort;
    int clients = 0;
};

TEST_F(NetPrograms, ARightPasswordJoinsAndAWrongOneIsRefused) {
    auto good = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "2"});
    EXPECT_EQ(good->Wait(30), 0) << good->output();
    EXPECT_NE(good->output().find("Authentication accepted"), std::string::npos) << good->output();
    EXPECT_NE(good->output().find("Spawned Player (net id 2), the local player"), std::string::npos) << good->output();
    EXPECT_NE(good->output().find("<color=yellow>Player1</color> has joined"), std::string::npos) << good->output();
    EXPECT_TRUE(server->WaitForLine("Player1 left", 20)) << server->output();

    auto wrong = Client({"--connect", "127.0.0.1:" + port, "--password", "open sesame", "--exit-after", "10"});
    EXPECT_EQ(wrong->Wait(30), 2) << wrong->output();
    EXPECT_NE(wrong->output().find("Message: WRONG PASSWORD!"), std::string::npos) << wrong->output();
    EXPECT_EQ(wrong->output().find("Spawned"), std::string::npos) << wrong->output();
    // The password never shows in either program's output.
    EXPECT_EQ(server->output().find("Open Sesame"), std::string::npos);
    EXPECT_EQ(wrong->output().find("open sesame"), std::string::npos);
}

TEST_F(NetPrograms, TwoClientsSeeEachOther) {
    auto first = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "4"});
    ASSERT_TRUE(first->WaitForLine("the local player", 20)) << first->output();
    auto second = Client({"--connect", "127.0.0.1:" + port, "--password", "Open Sesame", "--exit-after", "1"});
    EXPECT_EQ(second->Wait(30), 0) << second->output();
    EXPECT_NE(second->output().find("Spawned Player (net id 2)\n"), std::string::npos) << second->output();
    EXPECT_NE(second->output().find("Spawned Player (net id 3), the local player"), std::string::npos) << second->output();
    EXPECT_TRUE(first->WaitForLine("Removed Player (net id 3)", 20)) << first->output();
    EXPECT_EQ(first->Wait(30), 0) << first->output();
}

TEST_F(NetPrograms, AClientThatNeverConnectsExitsWithOne) {
    auto lost = Client({"--connect", "127.0.0.1:1", "--exit-after", "1"});
    EXPECT_EQ(lost->Wait(30), 1) << lost->output();
}

TEST_F(NetPrograms, TheLanSearchListsTheServerOnce) {
    auto search = Client({"--discover", "--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255",
                          "--exit-after", "2.5"});
    EXPECT_EQ(search->Wait(30), 0) << search->output();
    std::regex found("^quarrystead://127\\.0\\.0\\.1:" + port + " -?\\d+$");
    int lines = 0;
    std::size_t from = 0;
    for (std::size_t nl; (nl = search->output().find('\n', from)) != std::string::npos; from = nl + 1)
        lines += std::regex_match(search->output().substr(from, nl - from), found);
    EXPECT_EQ(lines, 1) << search->output();
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

TEST(NetProgramOptions, HelpExplainsEveryNetworkOption) {
    for (const std::string program : {"quarrystead", "quarrystead-server"}) {
        ChildProcess help({BIN + "/" + program, "--help"});
        ASSERT_EQ(help.Wait(20), 0) << help.output();
        for (const char* option : {"--port", "--password", "--discovery-port", "--discovery-address", "QS_PASSWORD"})
            EXPECT_NE(help.output().find(option), std::string::npos) << program << " " << option;
        if (program == "quarrystead") {
            for (const char* option : {"--connect", "--discover"}) EXPECT_NE(help.output().find(option), std::string::npos) << option;
        }
    }
}

TEST(NetProgramOptions, AMalformedAddressIsRefused) {
    ChildProcess bad({BIN + "/quarrystead", "--headless", "--connect", "127.0.0.1:99999"});
    EXPECT_NE(bad.Wait(20), 0);
    EXPECT_NE(bad.output().find("HOST:PORT"), std::string::npos) << bad.output();
}

}  // namespace
}  // namespace qs::test
