// A game session for tests: runtimes with the real "Game" scene, player and network manager
// templates, one host (or a dedicated server) and clients over the in-memory network, stepped
// together. Header-only, so only the game's tests pay for it.
#pragma once

#include "engine/preferences.h"
#include "game/hosting/custom_network_manager.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "support/free_port.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qs::test {

class SpineSession {
public:
    // Over the in-memory network, or over `transport` (ENet on loopback, say) when given.
    explicit SpineSession(std::shared_ptr<net::TransportProvider> overTransport = nullptr)
        : network(net::MemoryNetwork::Create()), transport(std::move(overTransport)) {
        if (transport) joinFrames = 200000;
        discoveryPort = FreeUdpPort();
    }

    // A runtime in the lobby with the game's network manager; `beforeLobby` may set preferences.
    TestRuntime& AddPeer(const std::string& name, const std::function<void(Runtime&)>& beforeLobby = {}) {
        TestRuntime& t = group.Add(name, dataDir.empty() ? std::string() : dataDir + "/" + name);
        Runtime& r = *t.runtime;
        game::GameContentSettings settings;
        settings.workerThreads = 1;
        settings.visibleChunkDistance = 1;
        settings.initialChunkDistance = 0;
        settings.seed = seed;
        game::RegisterGameContent(r, settings);
        r.scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
        if (beforeLobby) beforeLobby(r);
        r.scenes().LoadScene(game::SceneKeyword::LOBBY);
        t.Step();
        game::CustomNetworkManager* m = game::CustomNetworkManager::Create(r, game::GameTemplates::NETWORK_MANAGER);
        m->transport = transport ? transport : network;
        m->networkPort = 0;
        if (auto* d = m->GetComponent<net::NetworkDiscovery>()) {
            // LAN advertising stays on loopback in tests.
            d->settings.port = discoveryPort;
            d->settings.broadcastAddress = "127.255.255.255";
        }
        return t;
    }

    TestRuntime& Host(const std::function<void(Runtime&)>& beforeLobby = {}) {
        TestRuntime& h = AddPeer("host", beforeLobby);
        EXPECT_TRUE(Manager(h).HostGame());
        EXPECT_TRUE(group.StepUntil([&] { return LocalPlayer(h) != nullptr; }, 120)) << "the host got no player";
        return h;
    }
    TestRuntime& Dedicated(const std::function<void(Runtime&)>& beforeLobby = {}) {
        TestRuntime& s = AddPeer("server", beforeLobby);
        game::WorldState::SetDedicatedServer(*s.runtime, true);
        EXPECT_TRUE(Manager(s).StartServer());
        group.StepUntil([&] { return game::WorldState::Instance(*s.runtime) != nullptr; }, 30);
        return s;
    }
    // `port`: where to connect instead of the server's own port (a relay in between).
    TestRuntime& Join(const std::string& name, const std::function<void(Runtime&)>& beforeLobby = {}, std::uint16_t port = 0) {
        TestRuntime& c = AddPeer(name, beforeLobby);
        game::CustomNetworkManager& m = Manager(c);
        m.networkAddress = "127.0.0.1";
        m.networkPort = port ? port : net::NetworkServer::For(*group[0].runtime).port();
        EXPECT_TRUE(m.StartClient());
        EXPECT_TRUE(group.StepUntil([&] { return LocalPlayer(c) != nullptr; }, joinFrames)) << name << " got no player";
        return c;
    }

    static game::CustomNetworkManager& Manager(TestRuntime& t) {
        return *dynamic_cast<game::CustomNetworkManager*>(net::NetworkManager::Of(*t.runtime));
    }
    // The local player of `t` (its own copy), or null.
    static game::NetworkPlayer* LocalPlayer(TestRuntime& t) {
        net::ReplicatedObject* o = net::NetworkClient::For(*t.runtime).localPlayer();
        auto* p = o ? o->GetComponent<game::NetworkPlayer>() : nullptr;
        return p && p->isActiveAndEnabled() ? p : nullptr;
    }
    // The copy of `player` (from any runtime) on `on`, or null.
    static game::NetworkPlayer* CopyOn(TestRuntime& on, const game::NetworkPlayer& player) {
        Runtime& r = *on.runtime;
        net::ReplicatedObject* o = net::NetworkServer::For(r).active()
                                       ? net::NetworkServer::For(r).FindObject(player.netId())
                                       : net::NetworkClient::For(r).FindObject(player.netId());
        return o ? o->GetComponent<game::NetworkPlayer>() : nullptr;
    }
    // The server's copy of `t`'s player.
    game::NetworkPlayer& OnServer(TestRuntime& t) { return *CopyOn(group[0], *LocalPlayer(t)); }
    game::WorldState& World() { return *game::WorldState::Instance(*group[0].runtime); }

    std::shared_ptr<net::MemoryNetwork> network;
    std::shared_ptr<net::TransportProvider> transport;  // null: the in-memory network
    // The island every session grows unless a test names another: a test meets the same terrain
    // on every run.
    std::int32_t seed = 4242;
    int joinFrames = 240;  // real sockets need real time, so a loopback session waits longer
    std::string dataDir;   // each runtime's data folder is dataDir/<name>; empty: none
    RuntimeGroup group;
    std::uint16_t discoveryPort = 0;
};

}  // namespace qs::test
