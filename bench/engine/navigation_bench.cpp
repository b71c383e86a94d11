// Path searches over 50-unit distances on rolling voxel terrain with pillars to go around, and
// a crowd of agents asking for new destinations under the per-frame budget they share.
#include "bench_terrain.h"
#include "engine/game_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_world.h"
#include "engine/random.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using qs::bench::BenchTerrain;

// Times one path search per iteration, cycling through 64 prepared pairs so that no single route
// decides the result.
void BM_PathSearch50Units(benchmark::State& state) {
    qs::Runtime rt(qs::RuntimeOptions{.name = "bench", .consoleLog = false});
    BenchTerrain terrain;
    qs::PhysicsWorld::Of(rt).SetVoxels(&terrain);
    auto& nav = qs::NavigationSystem::Of(rt);
    // Fixed pairs of points 50 units apart in many directions.
    struct Pair {
        glm::vec3 from, to;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 64; ++i) {
        // Each index adds 0.618 of a full turn, which spreads the headings around the circle
        // without a short repeat.
        float a = static_cast<float>(i) * 0.618f * 6.2831853f;
        int fx = static_cast<int>(std::lround(30 * std::cos(i * 1.3))), fz = static_cast<int>(std::lround(30 * std::sin(i * 0.7)));
        // For i = 0 the start is cell (30, 0) and the goal (80, 0). Starts stay within 30 cells of
        // the origin and goals within 80, inside the terrain's 128.
        int tx = fx + static_cast<int>(std::lround(50 * std::cos(a))), tz = fz + static_cast<int>(std::lround(50 * std::sin(a)));
        // Half a cell centres each point in its column, and Ground gives the height just above the
        // topmost solid cell.
        pairs.push_back({{fx + 0.5f, static_cast<float>(terrain.Ground(fx, fz)), fz + 0.5f},
                         {tx + 0.5f, static_cast<float>(terrain.Ground(tx, tz)), tz + 0.5f}});
    }
    std::size_t i = 0;
    long complete = 0, expanded = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ % pairs.size()];
        qs::NavPath path = nav.FindPath(p.from, p.to);
        // The comparison adds 1 or 0. Searches without a complete path are timed too, so read the
        // timings together with this share.
        complete += path.status == qs::NavPathStatus::Complete;
        expanded += path.expanded;
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["complete_share"] = static_cast<double>(complete) / static_cast<double>(state.iterations());
    state.counters["cells_per_search"] = static_cast<double>(expanded) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathSearch50Units);

// `range(0)` agents at 60 frames a second, each asking once a second (at its own moment) for a
// new destination 10 to 50 units away, as creatures chasing and roaming do, under a budget of
// `range(1)` expanded cells a frame (the engine's default, and the game's). Counters: finished
// searches per second of game time, the median and longest frame the navigation stage took
// (searches under the shared budget), and the share of asks left waiting at the end.
void BM_AgentsUnderTheSharedBudget(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    qs::Runtime rt(qs::RuntimeOptions{.name = "bench", .consoleLog = false, .randomSeed = 7});
    BenchTerrain terrain;
    qs::PhysicsWorld::Of(rt).SetVoxels(&terrain);
    auto& nav = qs::NavigationSystem::Of(rt);
    nav.settings.nodesPerFrame = static_cast<int>(state.range(1));
    qs::Random random(11);
    std::vector<qs::NavAgent*> agents;
    for (int i = 0; i < count; ++i) {
        const int x = random.Range(-90, 90), z = random.Range(-90, 90);
        qs::GameObject& o = rt.scenes().Active().CreateObject("agent");
        o.transform().SetPosition({x + 0.5f, static_cast<float>(terrain.Ground(x, z)), z + 0.5f});
        agents.push_back(&o.AddComponent<qs::NavAgent>());
    }
    constexpr double FRAME = 1.0 / 60;
    rt.Step(FRAME);
    nav.ResetStats();
    std::vector<double> navMs;
    long frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            if ((frame + i) % 60 != 0) continue;  // once a second, spread over the frames
            const glm::vec3 at = agents[static_cast<std::size_t>(i)]->transform().position();
            const float angle = random.Range(0.0f, 6.2831853f), distance = random.Range(10.0f, 50.0f);
            const int x = std::clamp(static_cast<int>(at.x + std::cos(angle) * distance), -120, 120);
            const int z = std::clamp(static_cast<int>(at.z + std::sin(angle) * distance), -120, 120);
            agents[static_cast<std::size_t>(i)]->SetDestination({x + 0.5f, static_cast<float>(terrain.Ground(x, z)), z + 0.5f});
        }
        rt.Step(FRAME);
        navMs.push_back(nav.stats().lastFrameSeconds * 1000);
        ++frame;
    }
    std::sort(navMs.begin(), navMs.end());
    const double seconds = static_cast<double>(frame) * FRAME;
    state.counters["searches_per_s"] = static_cast<double>(nav.stats().searchesFinished) / seconds;
    state.counters["asks_per_s"] = static_cast<double>(count);
    state.counters["nav_frame_median_ms"] = navMs.empty() ? 0 : navMs[navMs.size() / 2];
    state.counters["nav_frame_longest_ms"] = nav.stats().longestFrameSeconds * 1000;
    state.counters["cells_per_frame_budget"] = nav.settings.nodesPerFrame;
    state.counters["waiting_at_end"] = static_cast<double>(nav.pendingSearches());
}
BENCHMARK(BM_AgentsUnderTheSharedBudget)
    ->ArgsProduct({{100, 300, 1000}, {8000, 3000}})
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
