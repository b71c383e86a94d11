// LAN discovery under floods: a server gives each source address a bounded number of answers,
// silently, and still answers another address; a searching client hit by junk answers writes a
// few lines a second and counts the rest, and still hears a real server.
#include "net/network_discovery.h"
#include "support/free_port.h"
#include "support/loopback_udp.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace qs::test {
namespace {

TEST(DiscoveryFlood, OneAddressGetsABoundedNumberOfAnswersAndOthersStillGetTheirs) {
    const auto port = FreeUdpPort();
    TestRuntime server;
    auto& d = server->scenes().Active().CreateObject("discovery").AddComponent<net::NetworkDiscovery>();
    d.settings.port = port;
    ASSERT_TRUE(d.AdvertiseServer(7000));
    server.Step();

    LoopbackUdp flooder, neighbour("127.0.0.2");
    ASSERT_TRUE(flooder.ok() && neighbour.ok());
    const auto request = net::discovery_wire::EncodeRequest();
    // 1000 requests over one second of real time, in batches the server reads within a frame.
    constexpr int BATCHES = 20, PER_BATCH = 50;
    constexpr double DT = 0.05;
    std::size_t answers = 0;
    const std::size_t linesBefore = server.log.Lines().size();
    for (int b = 0; b < BATCHES; ++b) {
        for (int i = 0; i < PER_BATCH; ++i) ASSERT_TRUE(flooder.SendTo(port, request));
        server.Step(1, DT);
        answers += flooder.Drain().size();
    }
    // A burst of answersPerSecond, then answersPerSecond for every second that passed.
    const double seconds = BATCHES * DT;
    const auto bound = static_cast<std::size_t>(d.settings.answersPerSecond * (1 + seconds)) + 1;
    EXPECT_GE(answers, 1u);
    EXPECT_LE(answers, bound) << "of " << BATCHES * PER_BATCH << " requests";
    EXPECT_EQ(server.log.Lines().size(), linesBefore) << "ignored requests leave no line";

    ASSERT_TRUE(neighbour.SendTo(port, request));
    server.Step(1, DT);
    EXPECT_EQ(neighbour.Drain().size(), 1u);
}

TEST(DiscoveryFlood, JunkAnswersCostASearcherAFewLinesASecondAndARealServerIsStillHeard) {
    TestRuntime client;
    auto& d = client->scenes().Active().CreateObject("discovery").AddComponent<net::NetworkDiscovery>();
    d.settings.port = FreeUdpPort();  // nobody answers the requests: only the test sends answers
    d.settings.broadcastAddress = "127.255.255.255";
    std::vector<net::ServerResponse> found;
    d.onServerFound.Subscribe([&](const net::ServerResponse& r) { found.push_back(r); });
    ASSERT_TRUE(d.StartDiscovery());
    client.Step();

    LoopbackUdp junk, server;
    ASSERT_TRUE(junk.ok() && server.ok());
    const std::vector<std::uint8_t> garbage = {'Q', 'S', 'D', 'A', 0xff};
    // 1000 malformed answers over two seconds of real time, in batches read within a frame.
    constexpr int BATCHES = 40, PER_BATCH = 25;
    constexpr double DT = 0.05;
    for (int b = 0; b < BATCHES; ++b) {
        for (int i = 0; i < PER_BATCH; ++i) ASSERT_TRUE(junk.SendTo(d.searchPort(), garbage));
        client.Step(1, DT);
    }
    ASSERT_TRUE(server.SendTo(d.searchPort(), net::discovery_wire::EncodeAnswer(77, "quarrystead://127.0.0.1:7777")));
    client.Step(1, DT);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].serverId, 77);
    d.StopDiscovery();

    int written = 0, counted = 0, summaries = 0;
    const std::regex summary("\u2026 (\\d+) more from LAN discovery answers");
    for (const LogLine& line : client.log.Lines()) {
        std::smatch m;
        if (line.text == "LAN discovery: malformed answer from 127.0.0.1 dropped") ++written;
        if (std::regex_match(line.text, m, summary)) {
            counted += std::stoi(m[1]);
            ++summaries;
        }
    }
    EXPECT_EQ(written + counted, BATCHES * PER_BATCH) << "every answer is either told or counted";
    // Five lines for each second begun, and one count for each second with more.
    const int seconds = static_cast<int>(BATCHES * DT) + 1;
    EXPECT_LE(written, 5 * seconds);
    EXPECT_GE(summaries, 1);
    EXPECT_LE(summaries, seconds);
}

}  // namespace
}  // namespace qs::test
