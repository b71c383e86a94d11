// Peers that misbehave on purpose, over real sockets on 127.0.0.1: a flood of messages or of
// commands from one joined client is dropped past its limits and ends with the connection
// closed, its log lines stay a few a second, and another client goes on playing meanwhile.
#include "net/enet_transport.h"
#include "net/network_message.h"
#include "support/loopback_enet.h"
#include "support/net_session.h"
#include "test_entities.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

struct Flood {
    const char* what;
    bool commands;  // remote calls instead of unknown messages
    const char* dropLine;
};

class HostilePeers : public ::testing::TestWithParam<Flood> {};

TEST_P(HostilePeers, AFloodFromOneClientIsCutOffWhileAnotherKeepsPlaying) {
    const Flood& flood = GetParam();
    RuntimeGroup group;
    ASSERT_TRUE(AddNetPeer(group, "server", LoopbackTransport(), HeroOptions()).StartServer());
    group.Step();
    const auto port = ServerOf(group[0]).port();
    for (const char* name : {"player", "flooder"}) {
        auto& m = AddNetPeer(group, name, LoopbackTransport(), HeroOptions());
        m.networkAddress = "127.0.0.1";
        m.networkPort = port;
        ASSERT_TRUE(m.StartClient());
    }
    TestRuntime& player = group[1];
    TestRuntime& flooder = group[2];
    ASSERT_TRUE(group.StepUntil(
        [&] { return ClientOf(player).localPlayer() != nullptr && ClientOf(flooder).localPlayer() != nullptr; },
        SOCKET_FRAMES));
    auto* mine = ClientOf(player).localPlayer()->GetComponent<TestHero>();
    auto* onServer = ServerOf(group[0]).FindObject(mine->netId())->GetComponent<TestHero>();
    auto* theirs = ClientOf(flooder).localPlayer()->GetComponent<TestHero>();
    const net::ConnectionId flooderId =
        ServerOf(group[0]).FindObject(theirs->netId())->GetComponent<net::ReplicatedObject>()->ownerId();
    group[0].log.Clear();

    // A few thousand messages a frame, for as long as the server keeps the connection.
    const std::vector<std::uint8_t> junk(8, 0xAB);
    int frames = 0, titles = 0;
    bool cutOff = false;
    while (!cutOff && frames < 60 * 20) {
        if (net::NetworkConnection* c = ClientOf(flooder).connection(); c && !c->isClosing())
            for (int i = 0; i < 2000; ++i) {
                if (flood.commands)
                    theirs->SendCommand(&TestPawn::CmdPoke, 1);
                else
                    c->SendFramed(0x7A7A, junk);
            }
        if (frames % 30 == 0) mine->SendCommand(&TestPawn::CmdSetTitle, "still here " + std::to_string(++titles));
        group.Step();
        ++frames;
        cutOff = ServerOf(group[0]).FindConnection(flooderId) == nullptr;
    }
    ASSERT_TRUE(cutOff) << flood.what << ": the flooding connection was never closed";
    const double seconds = frames / 60.0;
    EXPECT_LE(seconds, 6.0) << flood.what;
    EXPECT_EQ(group[0].log.Count(LogLevel::Warning, "Connection " + std::to_string(flooderId) + " closed: over its message limits for 3 seconds"), 1);
    EXPECT_GE(group[0].log.Count(LogLevel::Warning, fmt::format(fmt::runtime(flood.dropLine), flooderId)), 1);
    // What the operator's console and the metrics show: the drops, and one close for flooding.
    const net::ServerCounters& counted = ServerOf(group[0]).counters;
    EXPECT_GT(flood.commands ? counted.commandsDropped : counted.messagesDropped, 1000u) << flood.what;
    EXPECT_EQ(counted.closed.at("flooding"), 1u);
    // A handful of lines a second for the whole flood, though millions of bytes came in.
    EXPECT_LE(group[0].log.Lines().size(), static_cast<std::size_t>(8 * (seconds + 2))) << flood.what;
    for (const auto& l : group[0].log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
    // The other player was heard all along.
    ASSERT_TRUE(group.StepUntil([&] { return onServer->title.get() == "still here " + std::to_string(titles); }, SOCKET_FRAMES));
}

INSTANTIATE_TEST_SUITE_P(
    Floods, HostilePeers,
    ::testing::Values(Flood{"unknown messages", false, "Unknown message id 0x7a7a from connection {}: dropped"},
                      Flood{"commands", true, "Remote call from connection {} dropped: more than 120 a second"}),
    [](const auto& info) { return info.param.commands ? std::string("Commands") : std::string("UnknownMessages"); });

}  // namespace
}  // namespace qs::test
