// Connections that never authenticate, over real sockets on loopback: 64 of them from 64
// addresses neither keep a real player out nor stay longer than the authentication time, and a
// connection that sends nonsense before it has authenticated is closed a second later.
#include "game/hosting/simple_password_authenticator.h"
#include "net/enet_transport.h"
#include "net/replicated_object.h"
#include "support/loopback_enet.h"
#include "support/net_session.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

namespace qs::test {
namespace {

NetPeerOptions WithPassword(const std::string& password) {
    NetPeerOptions o;
    o.registerContent = [](Runtime& r) {
        r.templates().Register("Player", [](GameObject& g) { g.AddComponent<net::ReplicatedObject>(); }, 42);
    };
    o.extend = [password](GameObject& go) {
        auto& a = go.AddComponent<game::SimplePasswordAuthenticator>();
        a.password = password;
        go.GetComponent<net::NetworkManager>()->authenticator = &a;
    };
    o.playerTemplate = "Player";
    return o;
}

// Bare ENet peers that connect and then say nothing, each from its own loopback address.
class SilentPeers {
public:
    SilentPeers(int count, std::uint16_t port) {
        for (int i = 0; i < count; ++i) {
            ENetAddress local{};
            enet_address_set_host_ip(&local, ("127.0.1." + std::to_string(i + 1)).c_str());
            ENetHost* h = enet_host_create(&local, 1, net::CHANNEL_COUNT, 0, 0);
            if (!h) continue;
            enet_host_compress_with_range_coder(h);
            ENetAddress server{};
            enet_address_set_host_ip(&server, "127.0.0.1");
            server.port = port;
            enet_host_connect(h, &server, net::CHANNEL_COUNT, 0);
            _hosts.push_back(h);
        }
    }
    ~SilentPeers() {
        for (ENetHost* h : _hosts) enet_host_destroy(h);
    }
    int opened() const { return static_cast<int>(_hosts.size()); }
    // Services every peer; counts connects and disconnects seen so far.
    void Service() {
        ENetEvent ev;
        for (ENetHost* h : _hosts)
            while (enet_host_service(h, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connects;
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) ++disconnects;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
    }
    int connects = 0, disconnects = 0;

private:
    std::vector<ENetHost*> _hosts;
};

TEST(IdlePeers, SixtyFourSilentConnectionsNeitherLockOutAPlayerNorOutstayTheAuthenticationTime) {
    RuntimeGroup group;
    auto& serverManager = AddNetPeer(group, "server", LoopbackTransport(), WithPassword("secret"));
    ASSERT_TRUE(serverManager.StartServer());
    group.Step();
    net::NetworkServer& server = ServerOf(group[0]);
    SilentPeers silent(64, server.port());
    ASSERT_EQ(silent.opened(), 64);
    ASSERT_TRUE(group.StepUntil(
        [&] {
            silent.Service();
            return silent.connects == 64;
        },
        SOCKET_FRAMES));

    auto& clientManager = AddNetPeer(group, "player", LoopbackTransport(), WithPassword("secret"));
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = server.port();
    ASSERT_TRUE(clientManager.StartClient());
    ASSERT_TRUE(group.StepUntil(
        [&] {
            silent.Service();
            return ClientOf(group[1]).localPlayer() != nullptr;
        },
        SOCKET_FRAMES))
        << "a real player could not join past the silent connections";

    // Within the authentication time (and a little for the goodbyes) only the player is left.
    const double joinedAt = group[0]->clock().realtimeSinceStartup();
    ASSERT_TRUE(group.StepUntil(
        [&] {
            silent.Service();
            return server.connectionCount() == 1 && silent.disconnects == 64;
        },
        SOCKET_FRAMES));
    EXPECT_LE(group[0]->clock().realtimeSinceStartup() - joinedAt, server.connectionLimits.authenticationTimeout + 1);
    EXPECT_NE(ClientOf(group[1]).localPlayer(), nullptr);
    EXPECT_TRUE(group[0].log.Contains("closed: not authenticated within 5 seconds"));
    // Each silent connection is counted once, by why it went: its time ran out, or a newer one
    // from the same address took its place.
    EXPECT_EQ(server.counters.closed["unauthenticated"] + server.counters.closed["displaced"], 64u);
    EXPECT_GT(server.counters.closed["displaced"], 0u);
    // Their comings and goings cost the log a few lines a second, not two lines each.
    int arrivals = 0;
    for (const auto& l : group[0].log.Lines()) arrivals += l.text.starts_with("Client connected:");
    EXPECT_LT(arrivals, 64);
    EXPECT_TRUE(group[0].log.Contains("more from new connections"));
}

TEST(IdlePeers, AnOversizedPasswordIsDroppedAndItsConnectionClosedASecondLater) {
    RuntimeGroup group;
    ASSERT_TRUE(AddNetPeer(group, "server", LoopbackTransport(), WithPassword("secret")).StartServer());
    group.Step();
    net::NetworkServer& server = ServerOf(group[0]);
    auto& clientManager = AddNetPeer(group, "client", LoopbackTransport(), WithPassword(std::string(70000, 'x')));
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = server.port();
    ASSERT_TRUE(clientManager.StartClient());
    ASSERT_TRUE(group.StepUntil([&] { return group[0].log.Contains("Malformed AuthRequestMessage"); }, SOCKET_FRAMES));
    const double droppedAt = group[0]->clock().realtimeSinceStartup();
    ASSERT_TRUE(group.StepUntil([&] { return server.connectionCount() == 0; }, SOCKET_FRAMES));
    const double after = group[0]->clock().realtimeSinceStartup() - droppedAt;
    EXPECT_GE(after, server.connectionLimits.refusalDelay - 0.05);
    EXPECT_LT(after, server.connectionLimits.authenticationTimeout);
    EXPECT_EQ(server.counters.messagesDropped, 1u);
    EXPECT_EQ(server.counters.closed["refused"], 1u);
}

}  // namespace
}  // namespace qs::test
