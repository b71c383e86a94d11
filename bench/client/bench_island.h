// The shipped "Island" world around its centre, generated once per benchmark program: its
// chunks, the surface chunks among them (not uniform, with every neighbour generated), the looks
// of the content, and the island as a terrain source for a renderer.
#pragma once

#include "client/terrain/block_looks.h"
#include "client/terrain/chunk_neighbourhood.h"
#include "client/terrain/terrain_source.h"
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/terrain_generator.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qs::client::bench {

struct Island : ITerrainSource {
    Log log{"bench", false};
    std::unique_ptr<voxel::ContentCatalogue> catalogue;
    std::map<std::tuple<int, int, int>, voxel::Chunk> chunks;
    std::vector<const voxel::Chunk*> surface;  // every non-uniform chunk with all its neighbours
    BlockLookTable looks;
    int top = 7, bottom = 0;

    Island() {
        catalogue = voxel::ContentCatalogue::LoadFolder(std::string(QS_SOURCE_DIR) + "/assets/voxel", log);
        const voxel::WorldDefinition* world = catalogue->World("Island");
        if (!world) world = &catalogue->worlds().front();
        top = world->maxChunkY;
        bottom = world->minChunkY;
        voxel::TerrainGenerator gen(*world, *catalogue);
        constexpr int R = 6;  // 12 x 12 chunk columns around the island's centre
        for (int cz = -R; cz < R; ++cz)
            for (int cx = -R; cx < R; ++cx)
                for (int cy = world->minChunkY; cy <= world->maxChunkY; ++cy) {
                    voxel::Chunk& c = chunks.try_emplace({cx, cy, cz}, voxel::ChunkCoord{cx, cy, cz}).first->second;
                    gen.Generate(c);
                    c.generated = true;
                }
        for (auto& [k, c] : chunks) {
            const auto [x, y, z] = k;
            if (x == -R || z == -R || x == R - 1 || z == R - 1 || c.IsUniform()) continue;
            surface.push_back(&c);
        }
        looks = BlockLookTable::Build(*catalogue, [](const voxel::VoxelDefinition& d, int i) {
            return static_cast<std::uint16_t>(d.id * 4 + i);
        });
    }
    ChunkNeighbourhood::Finder Finder() const {
        return [this](voxel::ChunkCoord k) -> const voxel::Chunk* {
            auto it = chunks.find({k.x, k.y, k.z});
            return it == chunks.end() ? nullptr : &it->second;
        };
    }
    // The terrain source a renderer reads.
    const voxel::ContentCatalogue& content() const override { return *catalogue; }
    voxel::Chunk* FindChunk(voxel::ChunkCoord k) override {
        auto it = chunks.find({k.x, k.y, k.z});
        return it == chunks.end() ? nullptr : &it->second;
    }
    void ForEachChunk(const std::function<void(voxel::Chunk&)>& visit) override {
        for (auto& [k, c] : chunks) visit(c);
    }
    int minChunkY() const override { return bottom; }
    int maxChunkY() const override { return top; }
    float timeOfDay() const override { return 12; }

    ChunkNeighbourhood Cells(const voxel::Chunk& c) const {
        ChunkNeighbourhood n;
        n.Gather(c, Finder(), top, &looks);
        return n;
    }
};

inline Island& TheIsland() {
    static Island island;  // generated once for every benchmark of this program
    return island;
}

}  // namespace qs::client::bench
