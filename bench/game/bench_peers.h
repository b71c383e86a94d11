// What the game benchmarks share: a game runtime joined to a transport with a small world, the
// percentile of a set of frame times, and a dedicated server with its clients all in the game.
#pragma once

#include "engine/runtime.h"
#include "game/hosting/custom_network_manager.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qs::bench {

inline constexpr double FRAME = 1.0 / 60.0;

// A runtime with the game's content and a small view, in its lobby, with a network manager on
// `transport`; `prepare` runs before the lobby loads (preferences such as the world to continue).
template <class Prepare = void (*)(Runtime&)>
std::unique_ptr<Runtime> MakeGamePeer(const std::string& name, std::shared_ptr<net::TransportProvider> transport,
                                      int workerThreads, Prepare prepare = [](Runtime&) {}) {
    RuntimeOptions o;
    o.name = name;
    o.consoleLog = false;
    auto r = std::make_unique<Runtime>(o);
    game::GameContentSettings settings;
    settings.workerThreads = workerThreads;
    settings.visibleChunkDistance = 1;
    settings.initialChunkDistance = 0;
    game::RegisterGameContent(*r, settings);
    prepare(*r);
    r->scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
    r->scenes().LoadScene(game::SceneKeyword::LOBBY);
    r->Step(FRAME);
    auto* m = game::CustomNetworkManager::Create(*r, game::GameTemplates::NETWORK_MANAGER);
    m->transport = std::move(transport);
    m->networkPort = 0;
    if (auto* d = m->GetComponent<net::NetworkDiscovery>()) {
        // Port 0: the system picks a free one, so a run never collides with a server or test on this machine.
        d->settings.port = 0;
        d->settings.broadcastAddress = "127.255.255.255";
    }
    return r;
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// A dedicated server and `players` clients over one in-memory network, stepped until every
// client has its player and the server's terrain is grown.
struct ServerWithPlayers {
    std::unique_ptr<Runtime> server;
    std::vector<std::unique_ptr<Runtime>> clients;
    game::WorldState* world = nullptr;
    std::vector<game::NetworkPlayer*> own;  // each client's local player, null where it has none

    ServerWithPlayers(std::shared_ptr<net::TransportProvider> network, int players) {
        server = MakeGamePeer("server", network, 1);
        game::WorldState::SetDedicatedServer(*server, true);
        // Every client connects in the same frame from one in-memory address: the server lets them
        // all in at once, where a LAN server's limits would turn most of them away.
        net::ConnectionLimits& limits = net::NetworkServer::For(*server).connectionLimits;
        limits.maxPlayers = limits.maxPending = limits.maxPendingPerAddress = players;
        net::NetworkManager::Of(*server)->StartServer();
        server->Step(FRAME);
        for (int i = 0; i < players; ++i) {
            clients.push_back(MakeGamePeer("c" + std::to_string(i), network, 1));
            auto* m = net::NetworkManager::Of(*clients.back());
            m->networkPort = net::NetworkServer::For(*server).port();
            m->StartClient();
        }
        for (int frame = 0; frame < 3000; ++frame) {
            server->Step(FRAME);
            StepClients();
            world = game::WorldState::Instance(*server);
            if (world && static_cast<int>(world->NetworkPlayers.size()) == players &&
                voxel::VoxelWorld::Instance(*server)->pendingGenerations() == 0 && frame > 120)
                break;
        }
        if (!world || static_cast<int>(world->NetworkPlayers.size()) != players) {
            world = nullptr;
            return;
        }
        for (auto& c : clients) {
            auto* o = net::NetworkClient::For(*c).localPlayer();
            own.push_back(o ? o->GetComponent<game::NetworkPlayer>() : nullptr);
        }
    }
    bool ready() const { return world != nullptr; }
    void StepClients() {
        for (auto& c : clients) c->Step(FRAME);
    }
};

}  // namespace qs::bench
