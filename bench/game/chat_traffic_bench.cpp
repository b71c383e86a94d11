// What chat and the top-player board cost the network: a dedicated server and 32 clients over
// ENet on loopback in this one process, every player typing a line into its console once a
// second (their seconds staggered), and one player scoring a hit every second, so the board
// changes each second. The server's bytes on the wire (after ENet's range coder, with headers
// and acknowledgements) are counted over 10 seconds of game time of chat alone, of the board
// alone and of both, and over 5 quiet seconds before for the baseline of players standing
// still; all are given per client per second.
//
//   build/release/bench/game_bench --benchmark_filter=ChatAndBoard
#include "bench_peers.h"
#include "wire_counting_enet.h"
#include "engine/game_object.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/world/network_damage_taker.h"
#include "net/enet_transport.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qs;
using qs::bench::FRAME;

using qs::bench::WireCountingEnet;

game::GameUICanvasController* ConsoleOf(Runtime& r) {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r);
    return world ? dynamic_cast<game::GameUICanvasController*>(world->ui()) : nullptr;
}

void BM_ChatAndBoardTraffic(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    auto transport = std::make_shared<WireCountingEnet>();
    bench::ServerWithPlayers s(transport, players);
    if (!s.ready()) {
        state.SkipWithError("the players did not all get into the game");
        return;
    }
    auto step = [&](int frames, const std::function<void(int)>& each = {}) {
        for (int f = 0; f < frames; ++f) {
            if (each) each(f);
            s.server->Step(FRAME);
            s.StepClients();
        }
    };
    step(180);  // every player's first state has gone out
    constexpr int QUIET_FRAMES = 300, BUSY_FRAMES = 600;
    const std::uint64_t quietStart = transport->wireBytes();
    step(QUIET_FRAMES);
    const std::uint64_t quietBytes = transport->wireBytes() - quietStart;

    int lines = 0, boards = 0;
    std::vector<game::NetworkPlayer*> onServer;
    for (const auto& entry : s.world->NetworkPlayers)
        if (auto* p = dynamic_cast<game::NetworkPlayer*>(entry.Get())) onServer.push_back(p);
    auto chat = [&](int f) {
        for (int i = 0; i < players; ++i)
            if (f % 60 == i * 60 / players)
                if (game::GameUICanvasController* console = ConsoleOf(*s.clients[static_cast<std::size_t>(i)])) {
                    console->SubmitConsoleLine("player " + std::to_string(i) + " says hello at second " + std::to_string(f / 60));
                    ++lines;
                }
    };
    // A hit each second: the attacker's score moves, and with it the board.
    auto hit = [&](int f) {
        if (f % 60 != 30 || onServer.size() < 2) return;
        game::NetworkPlayer& victim = *onServer[static_cast<std::size_t>((f / 60) % onServer.size())];
        game::NetworkPlayer& attacker = *onServer[static_cast<std::size_t>((f / 60 + 1) % onServer.size())];
        if (auto* zone = victim.gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true)) {
            s.world->CharacterGetDamage(zone, &attacker, 1);
            ++boards;
        }
    };
    // Bytes per client per second over one window of BUSY_FRAMES with `each` run every frame.
    auto window = [&](const std::function<void(int)>& each) {
        const std::uint64_t start = transport->wireBytes();
        step(BUSY_FRAMES, each);
        return static_cast<double>(transport->wireBytes() - start) / players / (BUSY_FRAMES * FRAME);
    };
    double chatOnly = 0, boardOnly = 0, both = 0;
    for (auto _ : state) {
        chatOnly = window(chat);
        boardOnly = window(hit);
        both = window([&](int f) {
            chat(f);
            hit(f);
        });
    }
    state.counters["both_bytes_per_client_s"] = both;
    state.counters["chat_only_bytes_per_client_s"] = chatOnly;
    state.counters["board_only_bytes_per_client_s"] = boardOnly;
    state.counters["quiet_bytes_per_client_s"] = static_cast<double>(quietBytes) / players / (QUIET_FRAMES * FRAME);
    state.counters["chat_lines"] = lines;
    state.counters["board_changes"] = boards;
}

BENCHMARK(BM_ChatAndBoardTraffic)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
