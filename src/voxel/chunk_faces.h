// The six faces of a chunk and the chunks across them: the one list of face neighbours that
// generation, navigation and meshing walk; and the neighbour mask a change reports (which of the
// 27 chunks around and including its own read the changed cells, so a reader of neighbouring
// cells, the terrain mesher, knows exactly who saw the change).
#pragma once

#include "voxel/chunk.h"

#include <array>
#include <cstdint>

namespace qs::voxel {

// In the order +x, -x, +y, -y, +z, -z, the mesher's face order.
constexpr int CHUNK_FACES = 6;
constexpr std::array<ChunkCoord, CHUNK_FACES> FACE_OFFSETS{
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

constexpr ChunkCoord FaceNeighbour(ChunkCoord c, int face) {
    const ChunkCoord d = FACE_OFFSETS[face];
    return {c.x + d.x, c.y + d.y, c.z + d.z};
}

constexpr std::array<ChunkCoord, CHUNK_FACES> FaceNeighbours(ChunkCoord c) {
    std::array<ChunkCoord, CHUNK_FACES> out{};
    for (int f = 0; f < CHUNK_FACES; ++f) out[f] = FaceNeighbour(c, f);
    return out;
}

// The chunk and its 26 neighbours (across faces, edges and corners) as bits of a mask: bit
// (dx + 1) + 3 (dy + 1) + 9 (dz + 1) for the chunk at offset (dx, dy, dz).
using NeighbourMask = std::uint32_t;
constexpr int NEIGHBOUR_BITS = 27;
constexpr int NeighbourBit(int dx, int dy, int dz) { return (dx + 1) + 3 * (dy + 1) + 9 * (dz + 1); }
constexpr NeighbourMask ONLY_ITSELF = 1u << NeighbourBit(0, 0, 0);
constexpr NeighbourMask ALL_NEIGHBOURS = (1u << NEIGHBOUR_BITS) - 1;

constexpr ChunkCoord NeighbourAt(ChunkCoord c, int bit) {
    return {c.x + bit % 3 - 1, c.y + bit / 3 % 3 - 1, c.z + bit / 9 - 1};
}

// The chunks that read the cell at `index`: its own, and every neighbour whose one-cell border
// holds it. A cell on one face is read across that face; on an edge also across the edge; in a
// corner by all eight chunks that meet there.
constexpr NeighbourMask CellReaders(int index) {
    const int x = index & 15, y = index >> 8, z = (index >> 4) & 15;
    auto side = [](int v) { return v == 0 ? -1 : v == CHUNK_SIZE - 1 ? 1 : 0; };
    const int sx = side(x), sy = side(y), sz = side(z);
    NeighbourMask m = 0;
    for (int dz = 0; dz <= (sz != 0 ? 1 : 0); ++dz)
        for (int dy = 0; dy <= (sy != 0 ? 1 : 0); ++dy)
            for (int dx = 0; dx <= (sx != 0 ? 1 : 0); ++dx) m |= 1u << NeighbourBit(dx * sx, dy * sy, dz * sz);
    return m;
}

}  // namespace qs::voxel
