// Light levels (0..15) of the cells around one chunk: sunlight that falls straight down from the
// sky, undimmed through clear cells and losing each cell's opacity in others, and the light that
// light-giving voxels (a torch) give off. Both spread to the six neighbouring cells one level
// less per step, and less again by the opacity of the cell they enter. Computed from a chunk's
// neighbourhood, which reaches far enough that the levels of the chunk and of the cells around
// it are exact. Pure work on copied cells, so it runs on any worker thread.
#pragma once

#include "client/terrain/chunk_neighbourhood.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qs::client {

class BlockLookTable;

class VoxelLight {
public:
    static constexpr int MAX_LEVEL = 15;

    void Compute(const ChunkNeighbourhood& cells, const BlockLookTable& looks);
    // The levels chunks kept from their last lighting (`stored` answers a chunk's CopyChunkLevels,
    // or null: open cells then count as in full sunlight), patched where cells opened or began to
    // give light since: the quick light of an edit's re-mesh, until the workers have lit it anew.
    using StoredLevels = std::function<const std::vector<std::uint8_t>*(voxel::ChunkCoord)>;
    void Load(const ChunkNeighbourhood& cells, const BlockLookTable& looks, const StoredLevels& stored);
    // Coordinates as the neighbourhood's (the chunk is 0..15); a cell outside reads as dark.
    int Sky(int x, int y, int z) const { return Inside(x, y, z) ? _sky[Index(x, y, z)] : 0; }
    int Block(int x, int y, int z) const { return Inside(x, y, z) ? _block[Index(x, y, z)] : 0; }
    // The chunk's own cells, sky level in the high nibble and block level in the low one, in
    // voxel index order: what the renderer keeps to light the models standing in it.
    void CopyChunkLevels(std::vector<std::uint8_t>& out) const;

private:
    // The box plus a border of walls, so a step never leaves the arrays.
    static constexpr int PAD = ChunkNeighbourhood::SIDE + 2;
    static constexpr int LO = ChunkNeighbourhood::LO;
    static bool Inside(int x, int y, int z) {
        return x >= LO && y >= LO && z >= LO && x < ChunkNeighbourhood::HI && y < ChunkNeighbourhood::HI &&
               z < ChunkNeighbourhood::HI;
    }
    static int Index(int x, int y, int z) { return (x - LO + 1) + (z - LO + 1) * PAD + (y - LO + 1) * PAD * PAD; }
    void Spread(std::vector<std::uint8_t>& level);
    // The opacity and the light-giving cells of the box [lo, hi) in every axis; walls beyond.
    void ReadOpacity(const ChunkNeighbourhood& cells, const BlockLookTable& looks, int lo, int hi);

    std::vector<std::uint8_t> _opacity, _sky, _block;
    std::vector<int> _queue[MAX_LEVEL + 1];  // cells to spread from, by level
};

}  // namespace qs::client
