// Server frame cost of a dedicated server with 32 connected players over the in-memory network
// (one runtime per client): every client walks its player in a circle, and every frame one
// player hits another through the hit zones, so the top-player board is rebuilt after every hit.
// Only the server's frame is timed; the counters give the median and 99th percentile of it and
// the bytes the server sends per client per second of game time. A run without hits shows what
// the movement alone costs.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/hosting/custom_network_manager.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qs;
constexpr double FRAME = 1.0 / 60.0;

std::unique_ptr<Runtime> MakePeer(const std::string& name, const std::shared_ptr<net::MemoryNetwork>& network) {
    RuntimeOptions o;
    o.name = name;
    o.consoleLog = false;
    auto r = std::make_unique<Runtime>(o);
    game::GameContentSettings settings;
    settings.workerThreads = 1;
    settings.visibleChunkDistance = 1;
    settings.initialChunkDistance = 0;
    game::RegisterGameContent(*r, settings);
    r->scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
    r->scenes().LoadScene(game::SceneKeyword::LOBBY);
    r->Step(FRAME);
    auto* m = game::CustomNetworkManager::Create(*r, game::GameTemplates::NETWORK_MANAGER);
    m->transport = network;
    m->networkPort = 0;
    if (auto* d = m->GetComponent<net::NetworkDiscovery>()) {
        // Port 0: the system picks a free one, so a run never collides with a server or test on this machine.
        d->settings.port = 0;
        d->settings.broadcastAddress = "127.255.255.255";
    }
    return r;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void BM_ServerFrame32Players(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const bool hits = state.range(1) != 0;
    auto network = net::MemoryNetwork::Create();
    auto server = MakePeer("server", network);
    game::WorldState::SetDedicatedServer(*server, true);
    // Every client connects in the same frame from one in-memory address: the server lets them
    // all in at once, where a LAN server's limits would turn most of them away.
    net::ConnectionLimits& limits = net::NetworkServer::For(*server).connectionLimits;
    limits.maxPlayers = limits.maxPending = limits.maxPendingPerAddress = players;
    net::NetworkManager::Of(*server)->StartServer();
    server->Step(FRAME);
    std::vector<std::unique_ptr<Runtime>> clients;
    auto stepAll = [&] {
        for (auto& c : clients) c->Step(FRAME);
    };
    for (int i = 0; i < players; ++i) {
        clients.push_back(MakePeer("c" + std::to_string(i), network));
        auto* m = net::NetworkManager::Of(*clients.back());
        m->networkPort = net::NetworkServer::For(*server).port();
        m->StartClient();
    }
    game::WorldState* world = nullptr;
    for (int frame = 0; frame < 3000; ++frame) {
        server->Step(FRAME);
        stepAll();
        world = game::WorldState::Instance(*server);
        if (world && static_cast<int>(world->NetworkPlayers.size()) == players &&
            voxel::VoxelWorld::Instance(*server)->pendingGenerations() == 0 && frame > 120)
            break;
    }
    if (!world || static_cast<int>(world->NetworkPlayers.size()) != players) {
        state.SkipWithError("not every client got its player");
        return;
    }
    std::vector<game::NetworkPlayer*> own;
    for (auto& c : clients) {
        auto* o = net::NetworkClient::For(*c).localPlayer();
        own.push_back(o ? o->GetComponent<game::NetworkPlayer>() : nullptr);
    }
    std::vector<game::NetworkPlayer*> onServer;
    for (game::IPlayer* p : world->Players()) onServer.push_back(dynamic_cast<game::NetworkPlayer*>(p));
    std::vector<double> frameMs;
    const std::uint64_t bytesBefore = net::NetworkServer::For(*server).bytesSent();
    long frame = 0;
    for (auto _ : state) {
        // Clients move (not timed).
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (!own[i]) continue;
            const double a = static_cast<double>(frame) * 0.05 + static_cast<double>(i);
            own[i]->transform().SetPosition({12 + 3 * std::cos(a), 90, 12 + 3 * std::sin(a)});
        }
        stepAll();
        const auto t0 = std::chrono::steady_clock::now();
        // One hit per frame, attacker and victim taking turns; the victim is healed before death.
        game::NetworkPlayer* attacker = onServer[static_cast<std::size_t>(frame) % onServer.size()];
        game::NetworkPlayer* victim = onServer[static_cast<std::size_t>(frame + 1) % onServer.size()];
        if (hits) {
            if (victim->health.get() < 50) victim->health = victim->maxHealth;
            auto* zone = victim->gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true);
            world->CharacterGetDamage(zone, attacker, 5);
        }
        server->Step(FRAME);
        const auto t1 = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frame;
    }
    const double seconds = static_cast<double>(frame) * FRAME;
    const double bytes = static_cast<double>(net::NetworkServer::For(*server).bytesSent() - bytesBefore);
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["bytes_per_client_per_s"] = bytes / seconds / players;
}

// Second argument: 1 hits every frame (the board is rebuilt), 0 only moves.
BENCHMARK(BM_ServerFrame32Players)->Args({32, 1})->Args({32, 0})->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
