// A top-down picture of a generated region (height shading, water by depth, biome colours) and
// one hash over every voxel in it; what quarrystead-map draws. The hash does not depend on the
// number of threads.
#pragma once

#include <cstdint>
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

// The square of `size` voxels (rounded up to whole chunks) centred on the world's origin.
IslandMap RenderIslandMap(const TerrainGenerator& generator, const ContentCatalogue& content, int size, int threads);

}  // namespace qs::voxel
