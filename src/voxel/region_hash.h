// One 64-bit FNV-1a hash over every voxel of a box of chunks, walked in y, z, x order, so two
// runs (or two thread counts) can be compared with one number.
#pragma once

#include "voxel/chunk.h"

#include <cstdint>
#include <functional>

namespace qs::voxel {

class RegionHash {
public:
    void Add(const Chunk& chunk);
    void AddMissing();  // a chunk that is not there hashes as its own marker
    std::uint64_t value() const { return _h; }

    // Hash of chunks min..max (inclusive) as `find` answers them.
    static std::uint64_t Of(ChunkCoord min, ChunkCoord max, const std::function<const Chunk*(ChunkCoord)>& find);

private:
    void Byte(std::uint8_t b) {
        _h ^= b;
        _h *= 0x100000001B3ull;
    }
    std::uint64_t _h = 0xCBF29CE484222325ull;
};

}  // namespace qs::voxel
