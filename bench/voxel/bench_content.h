// Shared set-up of the voxel benchmarks: the shipped content and the chunks of the shipped island.
#pragma once

#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/terrain_generator.h"

#include <memory>
#include <vector>

namespace qs::voxel::bench {

inline ContentCatalogue& Content() {
    static Log log("bench", false);
    static std::unique_ptr<ContentCatalogue> c = ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
    return *c;
}

inline const TerrainGenerator& Island() {
    static TerrainGenerator g(*Content().World("Island"), Content());
    return g;
}

// Every chunk of `columns` x `columns` chunk columns centred on the island, all layers: what the
// world streams around a player.
inline std::vector<ChunkCoord> RegionCoords(int columns) {
    std::vector<ChunkCoord> out;
    const WorldDefinition& w = Island().world();
    for (int z = -columns / 2; z < columns - columns / 2; ++z)
        for (int x = -columns / 2; x < columns - columns / 2; ++x)
            for (int y = w.minChunkY; y <= w.maxChunkY; ++y) out.push_back({x, y, z});
    return out;
}

// Generated chunks of the region that hold more than one kind of cell (the surface, trees, coast).
inline std::vector<Chunk> SurfaceChunks(int columns) {
    std::vector<Chunk> out;
    for (ChunkCoord c : RegionCoords(columns)) {
        Chunk chunk(c);
        Island().Generate(chunk);
        if (!chunk.IsUniform()) out.push_back(std::move(chunk));
    }
    return out;
}

}  // namespace qs::voxel::bench
