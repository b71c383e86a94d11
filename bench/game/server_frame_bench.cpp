// Server frame cost of a dedicated server with 32 connected players over the in-memory network
// (one runtime per client): every client walks its player in a circle, and every frame one
// player hits another through the hit zones, so the top-player board is rebuilt after every hit.
// Only the server's frame is timed; the counters give the median and 99th percentile of it and
// the bytes the server sends per client per second of game time. A run without hits shows what
// the movement alone costs.
#include "bench_peers.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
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
using qs::bench::FRAME;
using qs::bench::Percentile;

void BM_ServerFrame32Players(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    const bool hits = state.range(1) != 0;
    qs::bench::ServerWithPlayers game(net::MemoryNetwork::Create(), players);
    if (!game.ready()) {
        state.SkipWithError("not every client got its player");
        return;
    }
    auto& server = game.server;
    auto stepAll = [&] { game.StepClients(); };
    game::WorldState* world = game.world;
    std::vector<game::NetworkPlayer*>& own = game.own;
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
            if (victim->health.get() < 50) victim->ResetHealth();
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

// First argument: players; second: 1 hits every frame (the board is rebuilt), 0 only moves. The
// rows at 8, 16 and 64 players show how a client's share grows with the players it sees.
BENCHMARK(BM_ServerFrame32Players)
    ->Args({32, 1})
    ->Args({32, 0})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
