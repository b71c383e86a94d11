// A top-down picture of a generated region (height shading, water by depth, biome colours), with
// a save's edited chunks in place of the generated ones, and when asked one hash over every
// voxel in it; what quarrystead-map draws. Neither depends on the number of threads.
#pragma once

#include "voxel/world_save.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {

class ContentCatalogue;
class TerrainGenerator;

struct IslandMap {
    int size = 0;                    // pixels along each edge; one pixel per voxel column
    int origin = 0;                  // world x (and z) of the first pixel column (and row)
    std::vector<std::uint8_t> rgb;   // size * size * 3, rows from -z to +z, columns from -x to +x
    std::uint64_t hash = 0;          // over every voxel of the region, chunk by chunk (y, z, x)
    std::size_t chunks = 0;
    int threads = 0;

    // Colour of the pixel over world column (x, z), or black outside.
    std::uint32_t Pixel(int x, int z) const;
};

struct IslandMapSettings {
    int size = 0;          // edge of the mapped square in voxels, rounded up to whole chunks; 0: the island's extent
    int threads = 0;       // threads that generate the chunks and draw the rows (0: every CPU this process may use but one)
    bool hash = false;     // compute IslandMap::hash (one more pass over every voxel)
    const std::vector<SavedChunk>* edits = nullptr;  // chunks drawn in place of the generated ones
};

// Edge (voxels) of the square centred on the origin that holds every land column of the world,
// with a margin of sea; at most MAX_MAP_SIZE.
int IslandExtent(const TerrainGenerator& generator);
constexpr int MAX_MAP_SIZE = 2048;  // a square this big is already 131 072 chunks in memory

// The square centred on the world's origin. Edited chunks that cannot be read are left as
// generated, each named in `errors`.
IslandMap RenderIslandMap(const TerrainGenerator& generator, const ContentCatalogue& content,
                          const IslandMapSettings& settings, std::vector<std::string>* errors = nullptr);

}  // namespace qs::voxel
