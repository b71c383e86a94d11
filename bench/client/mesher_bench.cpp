// Lighting and meshing on one thread for typical island chunks: the surface chunks of the shipped
// "Island" world (terrain, trees, plants, water), each with its generated neighbours. The mesh
// cases report the quads and vertex bytes a chunk costs, with neighbouring faces merged and
// without (the faces the mesher emitted before it merged them, at the 24-byte vertices it wrote
// then as well as at today's 12).
#include "bench_island.h"
#include "client/terrain/chunk_mesher.h"
#include "client/terrain/voxel_light.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace qs::client {
namespace {

using bench::TheIsland;

// Each surface chunk's neighbourhood, gathered once.
const std::vector<ChunkNeighbourhood>& Gathered() {
    static const std::vector<ChunkNeighbourhood> all = [] {
        std::vector<ChunkNeighbourhood> out;
        for (const voxel::Chunk* c : TheIsland().surface) out.push_back(TheIsland().Cells(*c));
        return out;
    }();
    return all;
}

void BM_LightIslandChunk(benchmark::State& state) {
    const auto& cells = Gathered();
    VoxelLight light;
    std::size_t i = 0;
    for (auto _ : state) {
        light.Compute(cells[i], TheIsland().looks);
        benchmark::DoNotOptimize(light.Sky(8, 8, 8));
        i = (i + 1) % cells.size();
    }
    state.counters["chunks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LightIslandChunk);

// Arg 1: neighbouring faces merged (as drawn); 0: every face on its own (as the mesher was before).
void BM_MeshIslandChunk(benchmark::State& state) {
    const auto& cells = Gathered();
    // Lit once before timing: this case measures meshing, BM_LightIslandChunk the light.
    static const std::vector<std::unique_ptr<VoxelLight>> lights = [&] {
        std::vector<std::unique_ptr<VoxelLight>> out;
        for (const auto& c : cells) {
            out.push_back(std::make_unique<VoxelLight>());
            out.back()->Compute(c, TheIsland().looks);
        }
        return out;
    }();
    MeshOptions options;
    options.merge = state.range(0) != 0;
    ChunkMesher mesher(TheIsland().looks);
    ChunkMesh mesh;
    std::size_t i = 0, quads = 0;
    for (auto _ : state) {
        mesher.Build(cells[i], mesh, lights[i].get(), options);
        quads += mesh.QuadCount();
        benchmark::DoNotOptimize(mesh.opaque.data());
        i = (i + 1) % cells.size();
    }
    const double perChunk = static_cast<double>(quads) / static_cast<double>(state.iterations());
    state.counters["chunks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads/chunk"] = perChunk;
    state.counters["vertex bytes/chunk"] = perChunk * 4 * sizeof(TerrainVertex);
    if (!options.merge) state.counters["at 24 B/vertex"] = perChunk * 4 * 24;
    state.counters["surface chunks"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_MeshIslandChunk)->Arg(1)->Arg(0);

// The main thread's share: copying a chunk's neighbourhood (and the sky above it) before a worker
// lights and meshes it.
void BM_GatherNeighbourhood(benchmark::State& state) {
    bench::Island& island = TheIsland();
    const voxel::Chunk& centre = island.chunks.at({0, 1, 0});
    ChunkNeighbourhood n;
    for (auto _ : state) {
        n.Gather(centre, island.Finder(), island.top, &island.looks);
        benchmark::DoNotOptimize(&n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatherNeighbourhood);

}  // namespace
}  // namespace qs::client
