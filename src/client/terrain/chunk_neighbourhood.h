// The cells a worker needs to light and mesh one chunk, copied on the main thread so it never
// touches live chunks: the chunk itself and 16 cells of each of its 26 neighbours (light from
// farther away fades out before it reaches the chunk), and for every column of that box how much
// sunlight reaches its top through the chunks above.
#pragma once

#include "voxel/chunk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qs::client {

class BlockLookTable;

class ChunkNeighbourhood {
public:
    static constexpr int MARGIN = voxel::CHUNK_SIZE;  // cells of the neighbours on every side
    static constexpr int SIDE = voxel::CHUNK_SIZE + 2 * MARGIN;
    static constexpr int LO = -MARGIN, HI = voxel::CHUNK_SIZE + MARGIN;  // coordinates run LO .. HI-1

    using Finder = std::function<const voxel::Chunk*(voxel::ChunkCoord)>;
    // `find` answers the chunk at a coordinate, or null when it is not loaded (read as empty).
    // With `looks`, the rows above the box up to `topChunkY` shade its columns from the sky;
    // without, full sunlight falls on every column.
    void Gather(const voxel::Chunk& centre, const Finder& find, int topChunkY = 0, const BlockLookTable* looks = nullptr);
    // Only the sunlight falling on the box (SunAbove, SunHash), not its cells.
    void GatherSky(const voxel::Chunk& centre, const Finder& find, int topChunkY, const BlockLookTable& looks);

    voxel::Cell At(int x, int y, int z) const { return _cells[Index(x, y, z)]; }  // LO .. HI-1
    void Set(int x, int y, int z, voxel::Cell c) { _cells[Index(x, y, z)] = c; }
    // Sunlight (0..15) falling into the top of the box in column (x, z).
    int SunAbove(int x, int z) const { return _sunAbove[(x - LO) + (z - LO) * SIDE]; }
    void SetSunAbove(int x, int z, int level) { _sunAbove[(x - LO) + (z - LO) * SIDE] = static_cast<std::uint8_t>(level); }
    std::uint32_t TintAt(int index) const;  // centre cells
    int DamageAt(int index) const;          // centre cells
    voxel::ChunkCoord coord() const { return _coord; }
    // A hash of the sunlight falling on the box: equal hashes, equal light from above.
    std::uint64_t SunHash() const;

    static int Index(int x, int y, int z) { return (x - LO) + (z - LO) * SIDE + (y - LO) * SIDE * SIDE; }

private:
    void CopyChunk(const voxel::Chunk* chunk, int cx, int cy, int cz);
    void ShadeFromAbove(const Finder& find, int topChunkY, const BlockLookTable& looks);

    std::vector<voxel::Cell> _cells = std::vector<voxel::Cell>(SIDE * SIDE * SIDE);
    std::array<std::uint8_t, SIDE * SIDE> _sunAbove{};
    std::vector<voxel::VoxelExtra> _extras;
    voxel::ChunkCoord _coord;
};

}  // namespace qs::client
