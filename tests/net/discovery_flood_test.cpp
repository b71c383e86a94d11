// A LAN discovery server under a flood of requests: each source address gets a bounded number of
// answers, silently, and another address is still answered.
#include "net/network_discovery.h"
#include "support/free_port.h"
#include "support/loopback_udp.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace qs::test
