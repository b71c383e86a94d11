// Path searches over 50-unit distances on rolling voxel terrain with pillars to go around.
#include "bench_terrain.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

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

}  // namespace
