// Chunk meshing on one thread for typical island chunks: the surface chunks of the shipped
// "Island" world (terrain, trees, plants, water), each with its generated neighbours.
#include "client/terrain/chunk_mesher.h"
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/terrain_generator.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>

namespace qs::client {
namespace {

struct Island {
    Log log{"bench", false};
    std::unique_ptr<voxel::ContentCatalogue> content;
    std::map<std::tuple<int, int, int>, voxel::Chunk> chunks;
    std::vector<ChunkNeighbourhood> surface;  // every non-uniform chunk with all its neighbours
    BlockLookTable looks;

    Island() {
        content = voxel::ContentCatalogue::LoadFolder(std::string(QS_SOURCE_DIR) + "/assets/voxel", log);
        const voxel::WorldDefinition* world = content->World("Island");
        if (!world) world = &content->worlds().front();
        voxel::TerrainGenerator gen(*world, *content);
        constexpr int R = 6;  // 12 x 12 chunk columns around the island's centre
        for (int cz = -R; cz < R; ++cz)
            for (int cx = -R; cx < R; ++cx)
                for (int cy = world->minChunkY; cy <= world->maxChunkY; ++cy) {
                    voxel::Chunk& c = chunks.try_emplace({cx, cy, cz}, voxel::ChunkCoord{cx, cy, cz}).first->second;
                    gen.Generate(c);
                    c.generated = true;
                }
        auto find = [this](voxel::ChunkCoord k) -> const voxel::Chunk* {
            auto it = chunks.find({k.x, k.y, k.z});
            return it == chunks.end() ? nullptr : &it->second;
        };
        for (auto& [k, c] : chunks) {
            const auto [x, y, z] = k;
            if (x == -R || z == -R || x == R - 1 || z == R - 1 || c.IsUniform()) continue;
            surface.emplace_back().Gather(c, find);
        }
        looks = BlockLookTable::Build(*content, [](const voxel::VoxelDefinition& d, int i) {
            return static_cast<std::uint16_t>(d.id * 4 + i);
        });
    }
};

Island& TheIsland() {
    static Island island;  // generated once for every benchmark of this program
    return island;
}

void BM_MeshIslandChunk(benchmark::State& state) {
    Island& island = TheIsland();
    ChunkMesher mesher(island.looks);
    ChunkMesh mesh;
    std::size_t i = 0, quads = 0;
    for (auto _ : state) {
        mesher.Build(island.surface[i], mesh);
        quads += mesh.QuadCount();
        benchmark::DoNotOptimize(mesh.opaque.data());
        i = (i + 1) % island.surface.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["chunks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads/chunk"] = static_cast<double>(quads) / static_cast<double>(state.iterations());
    state.counters["surface chunks"] = static_cast<double>(island.surface.size());
}
BENCHMARK(BM_MeshIslandChunk);

// The main thread's share: copying a chunk and its border before a worker meshes it.
void BM_GatherNeighbourhood(benchmark::State& state) {
    Island& island = TheIsland();
    auto find = [&](voxel::ChunkCoord k) -> const voxel::Chunk* {
        auto it = island.chunks.find({k.x, k.y, k.z});
        return it == island.chunks.end() ? nullptr : &it->second;
    };
    const voxel::Chunk& centre = island.chunks.at({0, 1, 0});
    ChunkNeighbourhood n;
    for (auto _ : state) {
        n.Gather(centre, find);
        benchmark::DoNotOptimize(&n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatherNeighbourhood);

}  // namespace
}  // namespace qs::client
