// The six faces of a chunk and the chunks across them: the one list of face neighbours that
// generation, navigation and meshing walk, and the face mask a change reports (which faces of its
// chunk the changed cells lie on, so a reader of neighbouring cells knows who saw the change).
#pragma once

#include "voxel/chunk.h"

#include <array>
#include <cstdint>

namespace qs::voxel {

// In the order +x, -x, +y, -y, +z, -z, the mesher's face order.
constexpr int CHUNK_FACES = 6;
constexpr std::array<ChunkCoord, CHUNK_FACES> FACE_OFFSETS{
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

using FaceMask = std::uint8_t;  // bit f stands for face f of FACE_OFFSETS
constexpr FaceMask NO_FACES = 0;
constexpr FaceMask ALL_FACES = (1u << CHUNK_FACES) - 1;

constexpr ChunkCoord FaceNeighbour(ChunkCoord c, int face) {
    const ChunkCoord d = FACE_OFFSETS[face];
    return {c.x + d.x, c.y + d.y, c.z + d.z};
}

constexpr std::array<ChunkCoord, CHUNK_FACES> FaceNeighbours(ChunkCoord c) {
    std::array<ChunkCoord, CHUNK_FACES> out{};
    for (int f = 0; f < CHUNK_FACES; ++f) out[f] = FaceNeighbour(c, f);
    return out;
}

// Faces of its chunk that the cell at `index` lies on; none for a cell inside.
constexpr FaceMask FacesOfCell(int index) {
    const int x = index & 15, y = index >> 8, z = (index >> 4) & 15;
    FaceMask m = NO_FACES;
    if (x == CHUNK_SIZE - 1) m |= 1u << 0;
    if (x == 0) m |= 1u << 1;
    if (y == CHUNK_SIZE - 1) m |= 1u << 2;
    if (y == 0) m |= 1u << 3;
    if (z == CHUNK_SIZE - 1) m |= 1u << 4;
    if (z == 0) m |= 1u << 5;
    return m;
}

}  // namespace qs::voxel
