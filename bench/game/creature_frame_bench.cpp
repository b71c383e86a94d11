// Server frame cost of a dedicated server with 32 players (one runtime per client, over the
// in-memory network) among `range(0)` creatures of mixed kinds spread over the island as a live
// game has them: eight groups of four players walk in small circles around their camps, and the
// creatures stand, roam, swim and fly everywhere around, ticking, walking on navigation paths,
// chasing, striking and shooting arrows at whoever comes near. Every frame one creature takes a
// hit. `range(1)` 1: a creature reaches only the clients whose players are near (its observers go
// by distance, as the templates have it); 0: every client gets every creature. Only the server's
// frame is timed. Counters: its median and 99th percentile and where the
// average frame goes (navigation stage, physics steps, the rest), bytes the server sends per
// client per second of game time, and the navigation stage's searches per second and longest
// frame.
#include "bench_peers.h"
#include "engine/game_object.h"
#include "engine/navigation/navigation_system.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "game/creatures/network_mob.h"
#include "game/world/network_damage_taker.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "net/memory_transport.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "net/network_transform.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qs;
using qs::bench::FRAME;
using qs::bench::Percentile;
using Clock = std::chrono::steady_clock;

constexpr int PLAYERS = 32;
constexpr int CAMPS = 8;                // groups of players
constexpr float CAMP_RING = 60;         // units from the island's start to a camp
constexpr float CREATURE_SPREAD = 100;  // units from the start a creature may stand
constexpr int WARM_UP_FRAMES = 900;     // at least, for creatures to find walkable ground and spread their ticks
constexpr int MAX_WARM_UP_FRAMES = 60 * 90;

constexpr const char* KINDS[] = {"Cannibal", "Cannibal", "Skeleton", "Pig",   "Pig",    "Panther",
                                 "Alligator", "Crab",    "Crab",     "Parrot", "Piranha"};

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Where the average server frame goes, from hooks at the stages of Runtime::Step.
struct StageClock {
    Clock::time_point begin, navigationDone, physicsDone;
    double navigation = 0, physics = 0, rest = 0;
    void Attach(Runtime& r) {
        r.AddHook(FrameStage::InputUpdate, [this] { physicsDone = navigationDone = Clock::now(); });
        r.AddHook(FrameStage::Physics, [this] { physicsDone = Clock::now(); });
    }
    void Frame(Clock::time_point end) {
        navigation += Ms(begin, navigationDone);
        // Every fixed step of the frame: FixedUpdate, then the physics world.
        physics += Ms(navigationDone, physicsDone);
        rest += Ms(physicsDone, end);
    }
};

void BM_ServerFrameWithCreatures(benchmark::State& state) {
    const int creatures = static_cast<int>(state.range(0));
    const bool nearOnly = state.range(1) != 0;
    qs::bench::ServerWithPlayers game(net::MemoryNetwork::Create(), PLAYERS);
    if (!game.ready()) {
        state.SkipWithError("not every client got its player");
        return;
    }
    Runtime& server = *game.server;
    game::WorldState* world = game.world;
    // Only the creatures made here: the island's own spawners stay quiet.
    for (auto& p : world->MobSpawners)
        if (p) p->Prefabs.clear();
    for (auto& p : world->MobRepeatedSpawners)
        if (p) p->prefab.clear();
    world->creatureLimits = {creatures * 2, creatures * 2};
    voxel::VoxelWorld& voxels = *voxel::VoxelWorld::Instance(server);
    const glm::vec3 start(12, 0, 12);
    auto ground = [&](float x, float z, bool water) { return static_cast<float>(voxels.GetTerrainHeight({x, 0, z}, water)); };

    // Land creatures on land, piranhas in the sea, wherever a few draws find such a spot.
    Random random(5);
    std::vector<Handle<game::NetworkMob>> mobs;  // piranhas that give up remove themselves
    for (int i = 0; i < creatures; ++i) {
        const std::string kind = KINDS[i % std::size(KINDS)];
        const bool swimmer = kind == "Piranha";
        glm::vec3 at(0);
        for (int draw = 0; draw < 50; ++draw) {
            const float angle = random.Range(0.0f, 6.2831853f), distance = random.Range(0.0f, CREATURE_SPREAD);
            at = {start.x + std::cos(angle) * distance, 0, start.z + std::sin(angle) * distance};
            const bool wet = ground(at.x, at.z, true) > ground(at.x, at.z, false);
            if (wet == swimmer) break;
        }
        at.y = ground(at.x, at.z, false);
        GameObject* o = server.templates().Instantiate(kind, server.scenes().Active(), at);
        if (!o) continue;
        if (!nearOnly) o->GetComponent<net::ReplicatedObject>()->observers = {};
        net::NetworkServer::For(server).Spawn(*o);
        if (auto* mob = o->GetComponent<game::NetworkMob>()) mobs.emplace_back(mob);
    }
    std::vector<game::NetworkPlayer*> onServer;
    for (game::IPlayer* p : world->Players()) {
        onServer.push_back(dynamic_cast<game::NetworkPlayer*>(p));
        // The bench puts each player at its camp at once, which the movement check would refuse.
        if (onServer.back())
            for (auto* sync : onServer.back()->gameObject().GetComponents<net::NetworkTransform>()) {
                sync->maxHorizontalSpeed = 0;
                sync->maxVerticalSpeed = 0;
            }
    }
    auto movePlayers = [&](long frame) {
        for (std::size_t i = 0; i < game.own.size(); ++i) {
            if (!game.own[i]) continue;
            const float camp = 6.2831853f * static_cast<float>(i % CAMPS) / CAMPS;
            const double a = static_cast<double>(frame) * 0.02 + static_cast<double>(i) * 1.6;
            const float x = start.x + CAMP_RING * std::cos(camp) + static_cast<float>(6 * std::cos(a));
            const float z = start.z + CAMP_RING * std::sin(camp) + static_cast<float>(6 * std::sin(a));
            game.own[i]->transform().SetPosition({x, ground(x, z, true) + 0.9f, z});
        }
        // Bitten players are healed, so the creatures keep a fight going.
        for (game::NetworkPlayer* p : onServer)
            if (p && p->health.get() < p->config().maxHealth) p->health = p->config().maxHealth;
    };
    // Until nearly every creature stands on walkable ground: the island grows around them first.
    auto readyShare = [&] {
        int ready = 0, alive = 0;
        for (const auto& h : mobs)
            if (game::NetworkMob* m = h.Get()) {
                ++alive;
                ready += m->isReady;
            }
        return alive ? static_cast<double>(ready) / alive : 1.0;
    };
    long frame = 0;
    for (; frame < MAX_WARM_UP_FRAMES && (frame < WARM_UP_FRAMES || readyShare() < 0.95); ++frame) {
        movePlayers(frame);
        game.StepClients();
        server.Step(FRAME);
    }
    const long measuredFrom = frame;
    NavigationSystem& nav = NavigationSystem::Of(server);
    nav.ResetStats();
    StageClock stages;
    stages.Attach(server);
    std::vector<double> frameMs;
    const std::uint64_t bytesBefore = net::NetworkServer::For(server).bytesSent();
    for (auto _ : state) {
        movePlayers(frame);
        game.StepClients();
        const auto t0 = Clock::now();
        stages.begin = t0;
        // One hit a frame, creature after creature, as a blast would deal it (nobody's score
        // changes, so no board is sent); a wounded creature is healed before it dies.
        if (!mobs.empty()) {
            game::NetworkMob* victim = mobs[static_cast<std::size_t>(frame) % mobs.size()].Get();
            if (victim && victim->isAlive()) {
                if (victim->health.get() < 30) victim->health = victim->maxHealth;
                auto* zone = victim->gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true);
                world->CharacterGetDamage(zone, nullptr, 5);
            }
        }
        server.Step(FRAME);
        const auto t1 = Clock::now();
        stages.Frame(t1);
        frameMs.push_back(Ms(t0, t1));
        ++frame;
    }
    int ready = 0, engaged = 0;
    for (const auto& h : mobs) {
        game::NetworkMob* m = h.Get();
        if (!m) continue;
        ready += m->isReady;
        engaged += game::MobStateExtensions::InCombat(m->mobState);
    }
    const double frames = static_cast<double>(frame - measuredFrom);
    const double seconds = frames * FRAME;
    const double bytes = static_cast<double>(net::NetworkServer::For(server).bytesSent() - bytesBefore);
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["navigation_ms"] = stages.navigation / frames;
    state.counters["physics_ms"] = stages.physics / frames;
    state.counters["rest_ms"] = stages.rest / frames;
    state.counters["bytes_per_client_per_s"] = bytes / seconds / PLAYERS;
    state.counters["creatures_ready"] = ready;
    state.counters["creatures_fighting"] = engaged;
    state.counters["searches_per_s"] = static_cast<double>(nav.stats().searchesFinished) / seconds;
    state.counters["nav_frame_longest_ms"] = nav.stats().longestFrameSeconds * 1000;
}

BENCHMARK(BM_ServerFrameWithCreatures)
    ->ArgsProduct({{0, 100, 300, 1000}, {1}})
    ->Args({300, 0})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
