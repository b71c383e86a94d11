#include "client/terrain/chunk_neighbourhood.h"

#include "client/terrain/block_looks.h"

#include <algorithm>

namespace qs::client {

using voxel::CHUNK_SIZE;

void ChunkNeighbourhood::Gather(const voxel::Chunk& centre, const Finder& find, int topChunkY, const BlockLookTable* looks) {
    _coord = centre.coord();
    _extras = centre.extras();
    for (int cy = -1; cy <= 1; ++cy)
        for (int cz = -1; cz <= 1; ++cz)
            for (int cx = -1; cx <= 1; ++cx) {
                const voxel::Chunk* chunk = (cx | cy | cz) == 0 ? &centre : find({_coord.x + cx, _coord.y + cy, _coord.z + cz});
                CopyChunk(chunk, cx, cy, cz);
            }
    _sunAbove.fill(15);
    if (looks) ShadeFromAbove(find, topChunkY, *looks);
}

void ChunkNeighbourhood::GatherSky(const voxel::Chunk& centre, const Finder& find, int topChunkY, const BlockLookTable& looks) {
    _coord = centre.coord();
    ShadeFromAbove(find, topChunkY, looks);
}

void ChunkNeighbourhood::CopyChunk(const voxel::Chunk* chunk, int cx, int cy, int cz) {
    const int x0 = cx * CHUNK_SIZE, y0 = cy * CHUNK_SIZE, z0 = cz * CHUNK_SIZE;
    if (!chunk || chunk->IsUniform()) {
        const voxel::Cell fill = chunk ? chunk->Get(0) : 0;
        for (int y = 0; y < CHUNK_SIZE; ++y)
            for (int z = 0; z < CHUNK_SIZE; ++z) std::fill_n(&_cells[Index(x0, y0 + y, z0 + z)], CHUNK_SIZE, fill);
        return;
    }
    for (int y = 0; y < CHUNK_SIZE; ++y)
        for (int z = 0; z < CHUNK_SIZE; ++z) {
            voxel::Cell* row = &_cells[Index(x0, y0 + y, z0 + z)];
            const int from = voxel::VoxelIndex(0, y, z);
            for (int x = 0; x < CHUNK_SIZE; ++x) row[x] = chunk->Get(from + x);
        }
}

// Sunlight loses each cell's opacity on its way down, so what reaches the box is full sunlight
// less the opacity of everything above it in the column.
void ChunkNeighbourhood::ShadeFromAbove(const Finder& find, int topChunkY, const BlockLookTable& looks) {
    std::array<int, SIDE * SIDE> stopped{};
    for (int row = topChunkY; row > _coord.y + 1; --row)
        for (int cz = -1; cz <= 1; ++cz)
            for (int cx = -1; cx <= 1; ++cx) {
                const voxel::Chunk* chunk = find({_coord.x + cx, row, _coord.z + cz});
                if (!chunk || chunk->IsEmpty()) continue;
                const int bx = cx * CHUNK_SIZE - LO, bz = cz * CHUNK_SIZE - LO;
                for (int z = 0; z < CHUNK_SIZE; ++z)
                    for (int x = 0; x < CHUNK_SIZE; ++x) {
                        int& s = stopped[(bx + x) + (bz + z) * SIDE];
                        if (s >= 15) continue;
                        if (chunk->IsUniform()) {
                            s += looks.OpacityOf(chunk->Get(0)) * CHUNK_SIZE;
                            continue;
                        }
                        for (int y = 0; y < CHUNK_SIZE && s < 15; ++y) s += looks.OpacityOf(chunk->Get(voxel::VoxelIndex(x, y, z)));
                    }
            }
    for (int i = 0; i < SIDE * SIDE; ++i) _sunAbove[i] = static_cast<std::uint8_t>(15 - std::min(15, stopped[i]));
}

std::uint64_t ChunkNeighbourhood::SunHash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : _sunAbove) h = (h ^ b) * 1099511628211ull;
    return h;
}

std::uint32_t ChunkNeighbourhood::TintAt(int index) const {
    auto it = std::lower_bound(_extras.begin(), _extras.end(), index,
                               [](const voxel::VoxelExtra& e, int i) { return e.index < i; });
    return it != _extras.end() && it->index == index ? it->tint : voxel::WHITE_TINT;
}

int ChunkNeighbourhood::DamageAt(int index) const {
    auto it = std::lower_bound(_extras.begin(), _extras.end(), index,
                               [](const voxel::VoxelExtra& e, int i) { return e.index < i; });
    return it != _extras.end() && it->index == index ? it->damage : 0;
}

}  // namespace qs::client
