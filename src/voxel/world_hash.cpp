#include "voxel/world_hash.h"

#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"

#include <cstdio>
#include <vector>

namespace qs::voxel {
namespace {

class Fnv {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            _h ^= p[i];
            _h *= 0x100000001B3ull;
        }
    }
    template <class T>
    void Value(T v) {
        Bytes(&v, sizeof v);  // every peer is little-endian, as the wire is
    }
    std::uint64_t value() const { return _h; }

private:
    std::uint64_t _h = 0xCBF29CE484222325ull;
};

// Spreads a chunk's hash over all 64 bits before the sum, so that sums of similar hashes do not
// cancel out.
std::uint64_t Mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::string WorldHash::Line() const {
    char text[96];
    std::snprintf(text, sizeof text, "world hash %016llx over %zu modified chunks", static_cast<unsigned long long>(hash),
                  chunks);
    return text;
}

std::uint64_t ChunkContentHash(const Chunk& chunk, const ContentCatalogue& content) {
    Fnv h;
    const ChunkCoord c = chunk.coord();
    h.Value<std::int32_t>(c.x);
    h.Value<std::int32_t>(c.y);
    h.Value<std::int32_t>(c.z);
    for (int i = 0; i < CHUNK_VOLUME; ++i) {
        const Cell cell = chunk.Get(i);
        const VoxelTypeId type = CellType(cell);
        if (type == EMPTY_VOXEL) {
            h.Value<std::uint8_t>(0);
            continue;
        }
        // By name, not by id: what the content calls a block is what the peers agree on.
        const VoxelDefinition* def = content.Voxel(type);
        const std::string name = def ? def->name : std::string();
        h.Value<std::uint8_t>(static_cast<std::uint8_t>(name.size() + 1));
        h.Bytes(name.data(), name.size());
        h.Value<std::uint8_t>(static_cast<std::uint8_t>(CellRotation(cell)));
        h.Value<std::uint8_t>(static_cast<std::uint8_t>(cell >> 12));  // amount in sixteenths
        h.Value<std::uint16_t>(chunk.DamageAt(i));
        h.Value<std::uint32_t>(chunk.TintAt(i));
    }
    return h.value();
}

std::uint64_t WorldHashTerm(const Chunk& chunk, const ContentCatalogue& content) {
    return Mix(ChunkContentHash(chunk, content));
}

WorldHash ModifiedChunksHash(const VoxelWorld& world) {
    std::vector<Chunk*> modified;
    world.GetChunks(ChunkFilter::Modified, modified);
    WorldHash out;
    for (const Chunk* chunk : modified) out.hash += WorldHashTerm(*chunk, world.content());
    out.chunks = modified.size();
    return out;
}

}  // namespace qs::voxel
