// Chunk synchronisation over ENet on loopback, a dedicated server and its clients in this one
// process: (a) the bytes one edited chunk costs, for live changes and for a late join, over an
// edit pattern of a few hundred chunks of the "Island" with a handful of blocks changed each and
// some rebuilt heavily; (b) a late join with 1,000 and with 10,000 edited chunks: the time from the
// client's request to its last chunk applied, and the longest server frame meanwhile.
//
// Bytes are counted twice: as the replication layer hands them to the transport (messages with
// their framing) and as ENet puts them on the wire (after its range coder, with its headers and
// acknowledgements).
#include "bench_peers.h"
#include "wire_counting_enet.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/scenes/game_content.h"
#include "game/world/world_state.h"
#include "net/enet_transport.h"
#include "net/network_client.h"
#include "net/network_connection.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"
#include "voxel/world_hash.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace qs;
using Clock = std::chrono::steady_clock;
using qs::bench::FRAME;

using qs::bench::WireCountingEnet;

std::unique_ptr<Runtime> MakePeer(const std::string& name, const std::shared_ptr<WireCountingEnet>& transport) {
    // Every peer continues the same small island, so the server and its clients grow the same terrain.
    return qs::bench::MakeGamePeer(name, transport, 2, [](Runtime& r) {
        r.prefs().SetInt("IdLastGame", 0);
        r.prefs().SetInt("SeedLastGame", 42);
        r.prefs().SetFloat("IslandSize", 2);
    });
}

voxel::VoxelWorld& Env(Runtime& r) { return *voxel::VoxelWorld::Instance(r); }

std::size_t ModifiedCount(Runtime& r) {
    std::vector<voxel::Chunk*> modified;
    Env(r).GetChunks(voxel::ChunkFilter::Modified, modified);
    return modified.size();
}

struct Session {
    std::shared_ptr<WireCountingEnet> transport = std::make_shared<WireCountingEnet>();
    std::unique_ptr<Runtime> server;
    std::vector<std::unique_ptr<Runtime>> clients;
    double longestServerFrameMs = 0;
    std::vector<double> serverFrameMs;

    bool Start() {
        server = MakePeer("server", transport);
        game::WorldState::SetDedicatedServer(*server, true);
        if (!net::NetworkManager::Of(*server)->StartServer()) return false;
        return StepUntil([&] { return game::WorldState::Instance(*server) && voxel::VoxelWorld::Instance(*server); }, 600);
    }
    Runtime& Join() {
        clients.push_back(MakePeer("c" + std::to_string(clients.size()), transport));
        auto* m = net::NetworkManager::Of(*clients.back());
        m->networkAddress = "127.0.0.1";
        m->networkPort = net::NetworkServer::For(*server).port();
        m->StartClient();
        return *clients.back();
    }
    void StepServer() {
        const auto t0 = Clock::now();
        server->Step(FRAME);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        longestServerFrameMs = std::max(longestServerFrameMs, ms);
        serverFrameMs.push_back(ms);
    }
    void Step() {
        StepServer();
        for (auto& c : clients) c->Step(FRAME);
    }
    // Bounded in frames; real sockets need a little real time, which the frames give them.
    template <class F>
    bool StepUntil(F done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    bool Ready(Runtime& c) {
        return StepUntil([&] {
            auto* w = voxel::VoxelWorld::Instance(c);
            return net::NetworkClient::For(c).localPlayer() && w && w->isInitialized();
        }, 200000);
    }
    std::uint64_t messageBytes() {
        std::uint64_t sum = 0;
        net::NetworkServer::For(*server).ForEachConnection([&](net::NetworkConnection& c) { sum += c.bytesSent(); });
        return sum;
    }
};

struct Rng {
    std::uint64_t s;
    std::uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// One chunk's edits, applied in one server frame.
using ChunkEdit = std::vector<std::tuple<glm::dvec3, const char*>>;

// `count` chunks on and under the island (the largest island size): most with 3 to 8 blocks
// broken or placed at the surface or in a mine 16 blocks down, every eighth surface chunk rebuilt
// heavily (a hut of planks and brick, or a dug-out pit).
std::vector<ChunkEdit> EditPattern(voxel::VoxelWorld& w, int count, std::uint64_t seed) {
    Rng rng{seed * 2 + 1};
    std::set<std::tuple<int, int, int>> used;
    std::vector<ChunkEdit> out;
    const char* blocks[] = {"Cobblestone", "Planks", "Sand", "Brick", "Wood"};
    const int radius = static_cast<int>(std::ceil(std::sqrt(count / (2 * 3.14159)))) + 1;
    auto top = [&](double x, double z) { return std::floor(w.GetTerrainHeight({x, 0, z})); };
    while (static_cast<int>(out.size()) < count) {
        const int cx = rng.Below(2 * radius + 1) - radius, cz = rng.Below(2 * radius + 1) - radius;
        const int layer = rng.Below(2);  // 0 the surface, 1 a mine below it
        if (cx * cx + cz * cz > radius * radius || !used.insert({cx, cz, layer}).second) continue;
        const double x0 = cx * 16.0, z0 = cz * 16.0;
        ChunkEdit edit;
        if (layer == 0 && out.size() % 8 == 7) {
            const double ground = top(x0 + 8, z0 + 8);
            const bool hut = (out.size() / 8) % 2 == 0;
            for (int dx = 2; dx < 12; ++dx)
                for (int dz = 2; dz < 12; ++dz)
                    for (int dy = 0; dy < 6; ++dy) {
                        const glm::dvec3 at(x0 + dx + 0.5, ground + (hut ? dy + 0.5 : -dy - 0.5), z0 + dz + 0.5);
                        const bool wall = dx == 2 || dx == 11 || dz == 2 || dz == 11;
                        if (!hut) edit.emplace_back(at, nullptr);
                        else if (dy == 5) edit.emplace_back(at, "Brick");
                        else if (wall) edit.emplace_back(at, "Planks");
                    }
        } else {
            const int n = 3 + rng.Below(6);
            for (int i = 0; i < n; ++i) {
                const double x = x0 + rng.Below(16) + 0.5, z = z0 + rng.Below(16) + 0.5;
                const double ground = top(x, z) - 16 * layer;
                if (layer == 1 || rng.Below(2) == 0) edit.emplace_back(glm::dvec3(x, ground - 0.5, z), nullptr);
                else edit.emplace_back(glm::dvec3(x, ground + 0.5, z), blocks[rng.Below(5)]);
            }
        }
        out.push_back(std::move(edit));
    }
    return out;
}

void Apply(voxel::VoxelWorld& w, const ChunkEdit& edit) {
    for (const auto& [at, type] : edit) w.PlaceVoxel(at, type ? w.content().Voxel(type) : nullptr);
}

// (a) Live: every chunk's edits in one frame, the client watching; then a late joiner.
void BM_ChunkBytesPerEditedChunk(benchmark::State& state) {
    const int chunks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Session s;
        if (!s.Start()) {
            state.SkipWithError("the server did not start");
            return;
        }
        Runtime& watcher = s.Join();
        if (!s.Ready(watcher)) {
            state.SkipWithError("the first client did not join");
            return;
        }
        s.StepUntil([] { return false; }, 30);
        voxel::VoxelWorld& w = Env(*s.server);
        const std::vector<ChunkEdit> pattern = EditPattern(w, chunks, 7);
        const std::uint64_t msg0 = s.messageBytes(), wire0 = s.transport->wireBytes();
        std::size_t events = 0;
        const auto sub = w.chunkChanged.Subscribe([&](voxel::Chunk&) { ++events; });
        for (const ChunkEdit& edit : pattern) {
            Apply(w, edit);
            s.Step();
        }
        w.chunkChanged.Unsubscribe(sub);
        const std::size_t edited = ModifiedCount(*s.server);
        if (!s.StepUntil([&] { return ModifiedCount(watcher) == edited; }, 200000)) {
            state.SkipWithError("the watcher did not receive every chunk");
            return;
        }
        s.StepUntil([] { return false; }, 30);
        const double liveMsg = static_cast<double>(s.messageBytes() - msg0);
        const double liveWire = static_cast<double>(s.transport->wireBytes() - wire0);

        std::vector<std::uint8_t> raw;
        double rawSum = 0;
        std::vector<voxel::Chunk*> modified;
        w.GetChunks(voxel::ChunkFilter::Modified, modified);
        for (voxel::Chunk* c : modified) rawSum += static_cast<double>(w.GetChunkRawData(*c, raw));

        const std::uint64_t msg1 = s.messageBytes(), wire1 = s.transport->wireBytes();
        Runtime& late = s.Join();
        if (!s.Ready(late) || !s.StepUntil([&] { return ModifiedCount(late) == edited; }, 200000)) {
            state.SkipWithError("the late joiner did not receive every chunk");
            return;
        }
        s.StepUntil([] { return false; }, 30);
        if (voxel::ModifiedChunksHash(Env(late)).hash != voxel::ModifiedChunksHash(w).hash) {
            state.SkipWithError("the late joiner's terrain differs from the server's");
            return;
        }
        // The late joiner's whole join (its player, the world's objects) is in these figures too.
        const double joinMsg = static_cast<double>(s.messageBytes() - msg1);
        const double joinWire = static_cast<double>(s.transport->wireBytes() - wire1);
        const double n = static_cast<double>(edited);
        state.counters["edited_chunks"] = n;
        state.counters["change_events"] = static_cast<double>(events);
        state.counters["raw_bytes_per_chunk"] = rawSum / n;
        state.counters["live_msg_bytes_per_chunk"] = liveMsg / n;
        state.counters["live_wire_bytes_per_chunk"] = liveWire / n;
        state.counters["join_msg_bytes_per_chunk"] = joinMsg / n;
        state.counters["join_wire_bytes_per_chunk"] = joinWire / n;
    }
}
BENCHMARK(BM_ChunkBytesPerEditedChunk)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

// (b) A late join with many edited chunks: request to last chunk applied, and the longest server
// frame while the server answers, spread over frames or all in one.
void BM_LateJoinEditedChunks(benchmark::State& state) {
    const int chunks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Session s;
        if (!s.Start()) {
            state.SkipWithError("the server did not start");
            return;
        }
        game::WorldState& world = *game::WorldState::Instance(*s.server);
        world.changedChunksPerFrame = static_cast<int>(state.range(1));
        if (state.range(1) > chunks) world.changedChunksBudget = 1e9;  // all at once, however long it takes
        voxel::VoxelWorld& w = Env(*s.server);
        // Edits until that many chunks are modified (a mine below the lowest layer changes none).
        std::set<std::tuple<int, int, int>> changed;
        const auto sub = w.chunkChanged.Subscribe([&](voxel::Chunk& c) { changed.insert({c.coord().x, c.coord().y, c.coord().z}); });
        for (const ChunkEdit& edit : EditPattern(w, 2 * chunks, 11)) {
            if (static_cast<int>(changed.size()) >= chunks) break;
            Apply(w, edit);
        }
        w.chunkChanged.Unsubscribe(sub);
        const std::size_t edited = ModifiedCount(*s.server);
        s.StepUntil([] { return false; }, 30);

        Runtime& late = s.Join();
        Clock::time_point asked{};
        bool subscribed = false;
        // From the client's world reporting initialised; the request goes out then, or once the
        // client's player exists too.
        s.StepUntil([&] {
            if (!subscribed)
                if (auto* cw = voxel::VoxelWorld::Instance(late)) {
                    cw->initialized.Subscribe([&] { asked = Clock::now(); });
                    subscribed = true;
                }
            return asked != Clock::time_point{};
        }, 200000);
        s.longestServerFrameMs = 0;
        s.serverFrameMs.clear();
        if (!s.StepUntil([&] { return ModifiedCount(late) == edited; }, 200000)) {
            state.SkipWithError("the late joiner did not receive every chunk");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        state.counters["edited_chunks"] = static_cast<double>(edited);
        state.counters["request_to_last_chunk_ms"] = ms;
        state.counters["longest_server_frame_ms"] = s.longestServerFrameMs;
        std::sort(s.serverFrameMs.begin(), s.serverFrameMs.end());
        state.counters["server_frames"] = static_cast<double>(s.serverFrameMs.size());
        state.counters["server_frame_median_ms"] = s.serverFrameMs[s.serverFrameMs.size() / 2];
        state.SetIterationTime(ms / 1000);
    }
}
// First argument: edited chunks asked for; second: answers per server frame (the default, and all
// of them in one frame).
BENCHMARK(BM_LateJoinEditedChunks)
    ->Args({1000, 128})
    ->Args({1000, 100000})
    ->Args({10000, 128})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
