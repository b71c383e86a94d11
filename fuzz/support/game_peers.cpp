#include "game_peers.h"

#include "engine/game_object.h"
#include "fuzz_support.h"
#include "game/hosting/bot_script.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hosting/headless_bot.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_connection.h"
#include "net/network_server.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace qs::fuzz {

// Keeps a copy of every packet either side hands to the network.
struct RecordingProvider final : net::TransportProvider {
    struct Server final : net::ServerTransport {
        Server(std::unique_ptr<net::ServerTransport> t, std::vector<std::vector<std::uint8_t>>& log) : t(std::move(t)), log(log) {}
        bool Start(std::uint16_t port, std::string& error) override { return t->Start(port, error); }
        std::uint16_t port() const override { return t->port(); }
        void Send(net::ConnectionId to, net::Channel channel, std::span<const std::uint8_t> packet) override {
            log.emplace_back(packet.begin(), packet.end());
            t->Send(to, channel, packet);
        }
        void Disconnect(net::ConnectionId c, net::CloseReason reason) override { t->Disconnect(c, reason); }
        void Poll(std::vector<net::TransportEvent>& events) override { t->Poll(events); }
        void Flush() override { t->Flush(); }
        std::string Address(net::ConnectionId c) const override { return t->Address(c); }
        std::string listenAddress() const override { return t->listenAddress(); }
        std::unique_ptr<net::ServerTransport> t;
        std::vector<std::vector<std::uint8_t>>& log;
    };
    struct Client final : net::ClientTransport {
        Client(std::unique_ptr<net::ClientTransport> t, std::vector<std::vector<std::uint8_t>>& log) : t(std::move(t)), log(log) {}
        bool Connect(const std::string& host, std::uint16_t port, std::string& error) override { return t->Connect(host, port, error); }
        void Send(net::Channel channel, std::span<const std::uint8_t> packet) override {
            log.emplace_back(packet.begin(), packet.end());
            t->Send(channel, packet);
        }
        void Disconnect() override { t->Disconnect(); }
        void Poll(std::vector<net::TransportEvent>& events) override { t->Poll(events); }
        void Flush() override { t->Flush(); }
        std::unique_ptr<net::ClientTransport> t;
        std::vector<std::vector<std::uint8_t>>& log;
    };
    RecordingProvider(std::shared_ptr<net::MemoryNetwork> network, GamePeers& peers) : network(std::move(network)), peers(peers) {}
    std::unique_ptr<net::ServerTransport> MakeServer() override {
        auto t = std::make_unique<Server>(network->MakeServer(), peers.serverSent);
        server = t.get();
        return t;
    }
    std::unique_ptr<net::ClientTransport> MakeClient() override {
        auto t = std::make_unique<Client>(network->MakeClient(), peers.clientSent);
        client = t.get();
        return t;
    }
    std::shared_ptr<net::MemoryNetwork> network;
    GamePeers& peers;
    Server* server = nullptr;  // the transports of the session being fuzzed
    Client* client = nullptr;
};

// A connection that says the server's own hello back and nothing more: the server's view of a
// newcomer of this build before it authenticates.
struct RawClient {
    std::unique_ptr<net::ClientTransport> transport;
};

namespace {

constexpr const char* SCRIPT = "wait 1\nselect Pistol\nattack\nwait 0.5\nlook 0 89\ndestroy\nwait 0.7\nlook 0 40\n"
                               "place\nwait 0.7\nselect 6\nthrow\njump\nwalk forward 0.5\nselect Bow\nattack\nwait 1\n";

std::unique_ptr<Runtime> Peer(const std::string& name, std::shared_ptr<net::TransportProvider> transport) {
    auto r = QuietRuntime(name);
    game::GameContentSettings settings;
    settings.workerThreads = 1;
    settings.visibleChunkDistance = 1;
    settings.initialChunkDistance = 0;
    settings.seed = 4242;
    game::RegisterGameContent(*r, settings);
    r->scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
    r->scenes().LoadScene(game::SceneKeyword::LOBBY);
    r->Step(0);
    game::CustomNetworkManager* m = game::CustomNetworkManager::Create(*r, game::GameTemplates::NETWORK_MANAGER);
    m->transport = std::move(transport);
    m->networkPort = 0;
    return r;
}

game::CustomNetworkManager& Manager(Runtime& r) { return *dynamic_cast<game::CustomNetworkManager*>(net::NetworkManager::Of(r)); }

}  // namespace

std::vector<std::vector<std::uint8_t>> GamePeers::Varied(const std::vector<std::vector<std::uint8_t>>& packets,
                                                         std::size_t cap, std::size_t maxBytes) {
    std::map<std::string, int> seen;
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& p : packets) {
        if (p.size() > maxBytes || out.size() >= cap) continue;
        // The kind of a packet: each message's id and the first bytes of its body (a remote call's
        // object, component and call, a field update's object).
        std::string kind;
        std::size_t i = 0;
        while (i + 6 <= p.size()) {
            const std::uint32_t length = p[i + 2] | p[i + 3] << 8 | p[i + 4] << 16 | static_cast<std::uint32_t>(p[i + 5]) << 24;
            kind.append(reinterpret_cast<const char*>(&p[i]), 2);
            kind.append(reinterpret_cast<const char*>(&p[i + 6]), std::min<std::size_t>(6, p.size() - i - 6));
            if (length > p.size() - i - 6) break;
            i += 6 + length;
        }
        if (++seen[kind] <= 2) out.push_back(p);
    }
    return out;
}

GamePeers::GamePeers() : _network(net::MemoryNetwork::Create()) {
    _recording = std::make_shared<RecordingProvider>(_network, *this);
    Join();
}

GamePeers::~GamePeers() = default;

void GamePeers::Step() {
    for (Runtime* r : {_server.get(), _client.get()}) {
        if (!r) continue;
        r->WaitForWorkers();
        r->Step(1.0 / 60.0);
    }
}

void GamePeers::Join() {
    _newcomers.clear();
    _client.reset();
    _server.reset();
    _server = Peer("server", _recording);
    net::NetworkServer& server = net::NetworkServer::For(*_server);
    server.connectionLimits.authenticationTimeout = 1e9;
    server.connectionLimits.maxPending = 1000;
    server.connectionLimits.maxPendingPerAddress = 1000;
    game::WorldState::SetDedicatedServer(*_server, true);
    Require(Manager(*_server).StartServer(), "the fuzzing server does not start");
    for (int i = 0; i < 30 && !game::WorldState::Instance(*_server); ++i) Step();
    _client = Peer("client", _recording);
    game::CustomNetworkManager& m = Manager(*_client);
    m.networkAddress = "127.0.0.1";
    m.networkPort = server.port();
    std::string error;
    auto script = game::BotScript::Parse(SCRIPT, "fuzz.bot", error);
    Require(script.has_value(), "the fuzzing bot's script");
    m.gameObject().AddComponent<game::HeadlessBot>().SetScript(std::move(*script));
    Require(m.StartClient(), "the fuzzing client does not start");
    for (int i = 0; i < 2000 && !net::NetworkClient::For(*_client).localPlayer(); ++i) Step();
    Require(net::NetworkClient::For(*_client).localPlayer() != nullptr, "the fuzzing client got no player");
    // A minute of play when the corpus is made; a few frames otherwise.
    const int frames = RecordFolder().empty() ? 5 : 3600;
    for (int i = 0; i < frames; ++i) Step();
}

net::NetworkConnection* GamePeers::JoinedOnServer() {
    net::NetworkConnection* found = nullptr;
    net::NetworkServer::For(*_server).ForEachConnection([&](net::NetworkConnection& c) {
        if (c.isAuthenticated() && c.identity() && !c.isClosing()) found = &c;
    });
    return found;
}

net::NetworkConnection* GamePeers::Newcomer() {
    auto find = [&] {
        net::NetworkConnection* found = nullptr;
        net::NetworkServer::For(*_server).ForEachConnection([&](net::NetworkConnection& c) {
            if (!c.isAuthenticated() && !c.isClosing()) found = &c;
        });
        return found;
    };
    if (net::NetworkConnection* c = find(); c && !_newcomers.empty()) return c;
    _newcomers.clear();
    auto raw = std::make_unique<RawClient>();
    raw->transport = _network->MakeClient();
    std::string error;
    raw->transport->Connect("127.0.0.1", net::NetworkServer::For(*_server).port(), error);
    Step();
    // The server speaks first; its hello echoed is this build's, so what follows gets past the
    // check to the handlers a newcomer may reach.
    std::vector<net::TransportEvent> events;
    bool answered = false;
    for (int i = 0; i < 5 && !answered; ++i) {
        events.clear();
        raw->transport->Poll(events);
        for (const net::TransportEvent& e : events)
            if (e.type == net::TransportEvent::Type::Data && !answered) {
                raw->transport->Send(net::Channel::Reliable, e.data);
                answered = true;
            }
        Step();
    }
    Require(answered, "the fuzzing newcomer heard no hello");
    _newcomers.push_back(std::move(raw));
    return find();
}

void GamePeers::ToServer(std::span<const std::uint8_t> packet, bool authenticated) {
    // What an input did to the session (a closed connection, a dead player) is undone before the next one.
    if (!JoinedOnServer() || !net::NetworkClient::For(*_client).localPlayer()) Join();
    if (authenticated) {
        _recording->client->t->Send(net::Channel::Reliable, packet);
    } else {
        if (!Newcomer()) return;
        _newcomers.back()->transport->Send(net::Channel::Reliable, packet);
    }
    Step();
}

void GamePeers::ToClient(std::span<const std::uint8_t> packet) {
    if (!JoinedOnServer() || !net::NetworkClient::For(*_client).localPlayer()) Join();
    _recording->server->t->Send(JoinedOnServer()->id(), net::Channel::Reliable, packet);
    Step();
}

}  // namespace qs::fuzz
