// Real sockets on 127.0.0.1: a server (or a host with its own client) and a client runtime over
// ENet with an ephemeral port, exchanging fields and commands; a client whose server goes away
// returns to the offline scene; a connect nobody answers gives up and says why; LAN discovery
// over 127.255.255.255.
#include "net/enet_transport.h"
#include "net/network_discovery.h"
#include "support/free_port.h"
#include "support/loopback_enet.h"
#include "support/net_session.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>

namespace qs::test {
namespace {

// The peers of a test live in one process as runtimes of a RuntimeGroup, and the session advances
// as the groups are stepped. A test starts a server or host, reads the port it got, points a
// client at that port and steps until the client has its local player, before it touches any
// player pointer. Waits on socket traffic are limited by SOCKET_FRAMES, waits on timeouts by a ten
// second clock. The discovery tests at the end start no network manager: they use the discovery
// component by itself, or just its encoded bytes.
TEST(Enet, ServerAndClientExchangeFieldsAndCommands) {
    RuntimeGroup group;
    auto& serverManager = AddNetPeer(group, "server", LoopbackTransport(), HeroOptions());
    ASSERT_TRUE(serverManager.StartServer());
    group.Step();
    const auto port = ServerOf(group[0]).port();
    ASSERT_NE(port, 0);
    auto& clientManager = AddNetPeer(group, "client", LoopbackTransport(), HeroOptions());
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = port;
    ASSERT_TRUE(clientManager.StartClient());
    // Peers are indexed in the order they were added, so the server is 0 and the client 1.
    TestRuntime& client = group[1];
    // The local player is dereferenced right below, so this has to be an ASSERT: an EXPECT would
    // go on and use a null pointer.
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(client).localPlayer() != nullptr; }, SOCKET_FRAMES));

    auto* mine = ClientOf(client).localPlayer()->GetComponent<TestHero>();
    // The net id ties the two copies together. They are separate TestHero objects, one in each
    // runtime, so a value seen on both must have travelled.
    auto* onServer = ServerOf(group[0]).FindObject(mine->netId())->GetComponent<TestHero>();
    mine->SendCommand(&TestPawn::CmdSetTitle, std::string("over the wire"));
    // The server's copy is awaited first, so a failure tells whether the command or the returning
    // field got lost.
    ASSERT_TRUE(group.StepUntil([&] { return onServer->title.get() == "over the wire"; }, SOCKET_FRAMES));
    // The server's change comes back as a field.
    ASSERT_TRUE(group.StepUntil([&] { return mine->title.get() == "over the wire"; }, SOCKET_FRAMES));
    onServer->health = 64;
    ASSERT_TRUE(group.StepUntil([&] { return mine->health == 64; }, SOCKET_FRAMES));
    // The hook receives the old and the new value: 100 is what the hero joined with, 64 the
    // server's write. A second pair would mean the change was applied more than once.
    EXPECT_EQ(mine->healthHooks, (std::vector<std::pair<int, int>>{{100, 64}}));
}

TEST(Enet, AHostServesItsOwnClientInProcessAndARemoteOneOverTheWire) {
    RuntimeGroup group;
    auto& hostManager = AddNetPeer(group, "host", LoopbackTransport(), HeroOptions());
    ASSERT_TRUE(hostManager.StartHost());
    // The host's own client also needs steps before it has a player, and that player is
    // dereferenced below.
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[0]).localPlayer() != nullptr; }, SOCKET_FRAMES));
    auto& clientManager = AddNetPeer(group, "client", LoopbackTransport(), HeroOptions());
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(clientManager.StartClient());
    TestRuntime& client = group[1];
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(client).localPlayer() != nullptr; }, SOCKET_FRAMES));

    auto* hostHero = ClientOf(group[0]).localPlayer()->GetComponent<TestHero>();
    // Having its own player does not prove that the client has the host's hero yet. The next wait
    // dereferences the result of FindObject unchecked and relies on this one.
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(client).FindObject(hostHero->netId()) != nullptr; }, SOCKET_FRAMES));
    hostHero->health = 12;
    ASSERT_TRUE(group.StepUntil([&] {
        return ClientOf(client).FindObject(hostHero->netId())->GetComponent<TestHero>()->health == 12;
    }, SOCKET_FRAMES));
    auto* remoteHero = ClientOf(client).localPlayer()->GetComponent<TestHero>();
    remoteHero->SendCommand(&TestPawn::CmdSetTitle, std::string("hello host"));
    // Waiting on the remote copy covers both directions at once: the command going up and the
    // changed field coming back.
    ASSERT_TRUE(group.StepUntil([&] { return remoteHero->title.get() == "hello host"; }, SOCKET_FRAMES));
    // The in-process client counts as a connection too: one for it and one for the remote client
    // make 2.
    EXPECT_EQ(ServerOf(group[0]).connectionCount(), 2u);
}

TEST(Enet, AClientWhoseServerGoesAwayReturnsToTheLobby) {
    RuntimeGroup clients;
    // The server has a group of its own so that it can be destroyed while the client's group goes
    // on stepping.
    auto server = std::make_unique<RuntimeGroup>();
    auto& serverManager = AddNetPeer(*server, "server", LoopbackTransport(), HeroOptions());
    ASSERT_TRUE(serverManager.StartServer());
    server->Step();
    auto& clientManager = AddNetPeer(clients, "client", LoopbackTransport(), HeroOptions());
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = ServerOf((*server)[0]).port();
    ASSERT_TRUE(clientManager.StartClient());
    TestRuntime& client = clients[0];
    ASSERT_TRUE(clients.StepUntil([&] {
        // Stepping the client's group does not step the server's, so the condition does it;
        // otherwise the client would wait for a server that never runs.
        server->Step();
        return ClientOf(client).localPlayer() != nullptr;
    }, SOCKET_FRAMES));
    // Proves that the client reached the online scene, so that "Lobby" further down is a real
    // return and not the scene it started in.
    EXPECT_EQ(client->scenes().ActiveName(), "Game");

    server.reset();  // the whole server process is gone
    ASSERT_TRUE(clients.StepUntil([&] { return client->scenes().ActiveName() == "Lobby"; }, SOCKET_FRAMES));
    EXPECT_EQ(clientManager.mode(), net::NetworkManagerMode::Offline);
    EXPECT_EQ(client->scenes().Find("Hero"), nullptr);
}

TEST(Enet, AClientNoticesAServerThatFallsSilentThroughItsTimeout) {
    net::EnetSettings quick;
    quick.bindAddress = "127.0.0.1";
    quick.timeoutMinimum = 200;  // milliseconds; the default waits seconds
    quick.timeoutMaximum = 400;
    // One provider serves both peers, so the shortened timeouts hold at both ends of the
    // connection.
    auto transport = std::make_shared<net::EnetTransportProvider>(quick);
    RuntimeGroup clients;
    // This group stays alive to the end of the test and is simply no longer stepped after the
    // join. Destroying it, as the test above does, would not show a server that is present but
    // silent.
    RuntimeGroup server;
    ASSERT_TRUE(AddNetPeer(server, "server", transport, HeroOptions()).StartServer());
    server.Step();
    auto& clientManager = AddNetPeer(clients, "client", transport, HeroOptions());
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = ServerOf(server[0]).port();
    ASSERT_TRUE(clientManager.StartClient());
    TestRuntime& client = clients[0];
    ASSERT_TRUE(clients.StepUntil([&] {
        server.Step();
        return ClientOf(client).localPlayer() != nullptr;
    }, SOCKET_FRAMES));
    // The server stops answering (a hung or unplugged machine): no goodbye is ever sent. The
    // timeout is ENet's, in real milliseconds, so the wait is bounded by a deadline, not frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client->scenes().ActiveName() != "Lobby" && std::chrono::steady_clock::now() < deadline) clients.Step();
    // The loop also ends when the deadline passes, so the scene is checked once more to tell the
    // two apart.
    EXPECT_EQ(client->scenes().ActiveName(), "Lobby");
    EXPECT_TRUE(client.log.Contains("Disconnected from server"));
}

TEST(Enet, AConnectNobodyAnswersGivesUpOnItsDeadlineAndSaysWhy) {
    net::EnetSettings quick;
    quick.connectTimeout = 0.3;  // seconds; the default waits several
    RuntimeGroup clients;
    auto& clientManager = AddNetPeer(clients, "client", std::make_shared<net::EnetTransportProvider>(quick), HeroOptions());
    clientManager.networkAddress = "127.0.0.1";
    clientManager.networkPort = 1;  // nothing listens there
    // True means that the attempt has begun, not that a server was found: it is returned here
    // although no connection ever comes about.
    ASSERT_TRUE(clientManager.StartClient());
    TestRuntime& client = clients[0];
    // The deadline is in real time, so the wait is bounded by one too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The mode leaves Offline when the attempt starts and returns to it when the client gives up,
    // which at 0.3 seconds is far inside the ten allowed.
    while (clientManager.mode() != net::NetworkManagerMode::Offline && std::chrono::steady_clock::now() < deadline)
        clients.Step();
    EXPECT_EQ(clientManager.mode(), net::NetworkManagerMode::Offline);
    // The line names the address, the port and the configured timeout, and must appear exactly
    // once however many frames the client spent waiting.
    EXPECT_EQ(client.log.Count("Could not connect to server 127.0.0.1:1: no answer within 0.3 s"), 1);
}

TEST(Enet, AServerThatCannotListenSaysSoAndStaysOffline) {
    RuntimeGroup group;
    auto& first = AddNetPeer(group, "first", LoopbackTransport(), HeroOptions());
    ASSERT_TRUE(first.StartServer());
    auto& second = AddNetPeer(group, "second", LoopbackTransport(), HeroOptions());
    // Aiming at the port that the first server already holds makes the second one fail without a
    // fixed port number in the test.
    second.networkPort = ServerOf(group[0]).port();
    EXPECT_FALSE(second.StartServer());
    // The port differs from run to run, so the text is matched only up to the number.
    EXPECT_TRUE(group[1].log.Contains("Server could not start on port"));
    EXPECT_EQ(second.mode(), net::NetworkManagerMode::Offline);
}

TEST(Enet, AServerSaysWhereItListens) {
    for (const auto& [bind, named] : {std::pair{"127.0.0.1", "127.0.0.1"}, std::pair{"", "every address"}}) {
        net::EnetSettings settings;
        settings.bindAddress = bind;
        RuntimeGroup group;
        ASSERT_TRUE(AddNetPeer(group, "server", std::make_shared<net::EnetTransportProvider>(settings), HeroOptions())
                        .StartServer());
        const std::string line =
            "Server listening on port " + std::to_string(ServerOf(group[0]).port()) + " at " + named;
        EXPECT_EQ(group[0].log.Count(line), 1) << line;
    }
}

std::uint16_t RandomDiscoveryPort() { return FreeUdpPort(); }

TEST(Discovery, FindsEveryServerOnTheLoopbackBroadcastAddress) {
    // The servers and the seeker have to share one discovery port, or the requests would reach
    // nobody.
    const std::uint16_t port = RandomDiscoveryPort();
    RuntimeGroup group;
    std::vector<net::NetworkDiscovery*> servers;
    for (int i = 0; i < 2; ++i) {
        TestRuntime& t = group.Add("server" + std::to_string(i));
        auto& d = t->scenes().Active().CreateObject("discovery").AddComponent<net::NetworkDiscovery>();
        d.settings.port = port;
        // Nothing listens on the advertised port. It is just a value to find again in the answer,
        // 7000 for the first server and 7001 for the second.
        ASSERT_TRUE(d.AdvertiseServer(static_cast<std::uint16_t>(7000 + i)));
        servers.push_back(&d);
    }
    TestRuntime& seeker = group.Add("seeker");
    auto& search = seeker->scenes().Active().CreateObject("discovery").AddComponent<net::NetworkDiscovery>();
    search.settings.port = port;
    search.settings.broadcastAddress = "127.255.255.255";
    // A short interval, so that the repeated answers awaited below arrive within the frame limit.
    search.settings.requestInterval = 0.1f;
    std::map<std::int64_t, net::ServerResponse> found;
    int answers = 0;
    search.onServerFound.Subscribe([&](const net::ServerResponse& r) {
        // Keyed by server id, a repeated answer overwrites its earlier entry while the counter
        // still goes up.
        found[r.serverId] = r;
        ++answers;
    });
    ASSERT_TRUE(search.StartDiscovery());
    // With two servers, six answers include at least four repeats, enough to show that repeats do
    // not add entries.
    ASSERT_TRUE(group.StepUntil([&] { return found.size() == 2 && answers >= 6; }, SOCKET_FRAMES));
    EXPECT_EQ(found.size(), 2u);  // repeated answers, one entry per server id
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // Checked before the lookup, because operator[] would quietly insert an empty response for
        // an id that was never found.
        ASSERT_TRUE(found.count(servers[i]->serverId()));
        const auto& r = found[servers[i]->serverId()];
        EXPECT_EQ(r.host, "127.0.0.1");
        EXPECT_EQ(r.uri, "quarrystead://127.0.0.1:" + std::to_string(7000 + i));
    }
    // Both servers run in one process and must still differ, or they would share one entry in the
    // map.
    EXPECT_NE(servers[0]->serverId(), servers[1]->serverId());
}

TEST(Discovery, MalformedAnswersAreRejected) {
    using namespace net::discovery_wire;
    auto good = EncodeAnswer(42, "quarrystead://:7777");
    auto r = DecodeAnswer(good, "10.0.0.5", 47777);
    ASSERT_TRUE(r);
    // The URI was encoded without a host, and decoding fills in the sender's address. The port
    // stays the 7777 of the URI; the 47777 passed in does not replace it.
    EXPECT_EQ(r->uri, "quarrystead://10.0.0.5:7777");
    EXPECT_EQ(r->serverId, 42);
    // Each entry breaks one thing: no bytes at all, the last byte missing, another scheme, port
    // zero, a port above 65535, a space in the host, no port, and a request in place of an answer.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),
        EncodeAnswer(1, "http://x:1"),
        EncodeAnswer(1, "quarrystead://host:0"),
        EncodeAnswer(1, "quarrystead://host:99999"),
        EncodeAnswer(1, "quarrystead://ho st:80"),
        EncodeAnswer(1, "quarrystead://host"),
        EncodeRequest(),
    };
    for (const auto& b : bad) EXPECT_FALSE(DecodeAnswer(b, "10.0.0.5", 1));
    EXPECT_TRUE(IsRequest(EncodeRequest()));
    // Together with the last entry of the list above, this shows that a request and an answer are
    // not taken for each other in either direction.
    EXPECT_FALSE(IsRequest(good));
}

}  // namespace
}  // namespace qs::test
