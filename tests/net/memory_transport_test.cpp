// The in-memory network's loss: drawn from the sending runtime's own generator, so a seeded
// runtime loses the same packets on every run; reliable packets and packets sent outside any
// runtime's frame always arrive.
#include "engine/random.h"
#include "engine/runtime.h"
#include "net/memory_transport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qs::test {
namespace {

using net::Channel;
using net::TransportEvent;

constexpr std::uint64_t SEED = 42;
constexpr int PACKETS = 200;
constexpr double LOSS = 0.5;

struct Link {
    Link() : network(net::MemoryNetwork::Create({.unreliableLoss = LOSS})) {
        std::string error;
        server = network->MakeServer();
        client = network->MakeClient();
        EXPECT_TRUE(server->Start(0, error)) << error;
        EXPECT_TRUE(client->Connect("memory", server->port(), error)) << error;
    }
    // Sends packets 0 .. PACKETS-1 on `channel` and answers which numbers the server received.
    std::vector<int> Send(Channel channel) {
        for (int i = 0; i < PACKETS; ++i) {
            const std::uint8_t b[2] = {static_cast<std::uint8_t>(i & 0xff), static_cast<std::uint8_t>(i >> 8)};
            client->Send(channel, b);
        }
        std::vector<TransportEvent> events;
        server->Poll(events);
        std::vector<int> got;
        for (const TransportEvent& e : events)
            if (e.type == TransportEvent::Type::Data) got.push_back(e.data[0] | (e.data[1] << 8));
        return got;
    }
    std::shared_ptr<net::MemoryNetwork> network;
    std::unique_ptr<net::ServerTransport> server;
    std::unique_ptr<net::ClientTransport> client;
};

TEST(MemoryNetworkLoss, DrawsFromTheSendingRuntimesGenerator) {
    // What a generator of that seed lets through, and what it draws next.
    Random reference(SEED);
    std::vector<int> expected;
    for (int i = 0; i < PACKETS; ++i)
        if (!(reference.Value() < LOSS)) expected.push_back(i);
    const std::uint32_t nextDraw = reference.NextUInt();
    ASSERT_GT(expected.size(), 0u);
    ASSERT_LT(expected.size(), static_cast<std::size_t>(PACKETS));

    for (int run = 0; run < 2; ++run) {
        Runtime sender({.name = "sender", .consoleLog = false, .randomSeed = SEED});
        Link link;
        Runtime::Scope frame(sender);
        EXPECT_EQ(link.Send(Channel::Unreliable), expected) << "run " << run;
        EXPECT_EQ(link.Send(Channel::Reliable).size(), static_cast<std::size_t>(PACKETS)) << "reliable is never lost";
        EXPECT_EQ(sender.random().NextUInt(), nextDraw) << "one draw per unreliable packet, none per reliable one";
    }
}

TEST(MemoryNetworkLoss, APacketSentOutsideAnyFrameArrives) {
    ASSERT_EQ(Runtime::Current(), nullptr);
    Link link;
    EXPECT_EQ(link.Send(Channel::Unreliable).size(), static_cast<std::size_t>(PACKETS));
}

}  // namespace
}  // namespace qs::test
