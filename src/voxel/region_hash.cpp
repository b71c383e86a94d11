/*
 * Folds cells and extras into one running hash. Values are split by shifts, low byte first, so the
 * result does not depend on the machine's byte order. The order of chunks matters, so hashes
 * compare only when the chunks were added in the same sequence.
 */
#include "voxel/region_hash.h"

namespace qs::voxel {

void RegionHash::Add(const Chunk& chunk) {
    for (int i = 0; i < CHUNK_VOLUME; ++i) {
        Cell c = chunk.Get(i);
        Byte(static_cast<std::uint8_t>(c & 0xFF));
        Byte(static_cast<std::uint8_t>(c >> 8));
    }
    for (const VoxelExtra& e : chunk.extras()) {
        for (int s = 0; s < 16; s += 8) Byte(static_cast<std::uint8_t>(e.index >> s));
        for (int s = 0; s < 16; s += 8) Byte(static_cast<std::uint8_t>(e.damage >> s));
        for (int s = 0; s < 32; s += 8) Byte(static_cast<std::uint8_t>(e.tint >> s));
    }
}

// Eight bytes of 0xFF stand for the gap, so a missing chunk still moves the hash on.
void RegionHash::AddMissing() {
    for (int i = 0; i < 8; ++i) Byte(0xFF);
}

std::uint64_t RegionHash::Of(ChunkCoord min, ChunkCoord max, const std::function<const Chunk*(ChunkCoord)>& find) {
    RegionHash h;
    for (int y = min.y; y <= max.y; ++y)
        for (int z = min.z; z <= max.z; ++z)
            for (int x = min.x; x <= max.x; ++x) {
                if (const Chunk* c = find({x, y, z})) h.Add(*c);
                else h.AddMissing();
            }
    return h.value();
}

}  // namespace qs::voxel
