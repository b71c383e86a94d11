// A 16x16x16 block of voxels. A chunk's position is its centre; voxel index = y*256 + z*16 + x.
// A cell packs the type id (10 bits), the texture rotation (2 bits, quarter turns about the
// vertical) and the amount (4 bits, 0 = full, k = k/16). A chunk of one repeated cell (open air,
// solid rock) keeps no array at all, which is most of an island's chunks.
#pragma once

#include "voxel/voxel_definition.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qs::voxel {

using Cell = std::uint16_t;

constexpr int CHUNK_SIZE = 16;
constexpr int CHUNK_VOLUME = CHUNK_SIZE * CHUNK_SIZE * CHUNK_SIZE;

inline VoxelTypeId CellType(Cell c) { return c & 0x3FF; }
inline int CellRotation(Cell c) { return (c >> 10) & 3; }
inline float CellAmount(Cell c) {
    int level = c >> 12;
    return level == 0 ? 1.0f : static_cast<float>(level) / 16.0f;
}
// Amounts round to sixteenths; anything of 31/32 or more is a full voxel.
Cell MakeCell(VoxelTypeId type, int rotation = 0, float amount = 1.0f);
inline int VoxelIndex(int x, int y, int z) { return y * 256 + z * 16 + x; }

// World cell of a coordinate; positions beyond a billion units (or not numbers) are pinned there,
// so a hostile position can never overflow a cell index.
constexpr double CELL_LIMIT = 1e9;
int FloorToCell(double v);

struct ChunkCoord {
    int x = 0, y = 0, z = 0;
    bool operator==(const ChunkCoord&) const = default;
    // Chunk holding the world cell (x, y, z).
    static ChunkCoord OfCell(int x, int y, int z) { return {x >> 4, y >> 4, z >> 4}; }
    static ChunkCoord OfPosition(const glm::dvec3& p);
};

struct ChunkCoordHash {
    std::size_t operator()(const ChunkCoord& c) const {
        std::uint64_t h = static_cast<std::uint32_t>(c.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint32_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint32_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

// Damage taken and tint differ from the default for few voxels, so they are kept aside.
struct VoxelExtra {
    std::uint16_t index;
    std::uint16_t damage;  // resistance points used up
    std::uint32_t tint;    // 0xRRGGBBAA; 0xFFFFFFFF = white
};
constexpr std::size_t MAX_VOXEL_EXTRAS = 512;  // per chunk
constexpr std::uint32_t WHITE_TINT = 0xFFFFFFFFu;

class Chunk {
public:
    explicit Chunk(ChunkCoord coord = {}) : _coord(coord) {}

    ChunkCoord coord() const { return _coord; }
    // Centre of the chunk in world units.
    glm::dvec3 position() const {
        return {_coord.x * 16.0 + 8.0, _coord.y * 16.0 + 8.0, _coord.z * 16.0 + 8.0};
    }

    Cell Get(int index) const { return _cells ? _cells[index] : _uniform; }
    VoxelTypeId TypeAt(int index) const { return CellType(Get(index)); }
    void Set(int index, Cell cell);
    void Fill(Cell cell);
    bool IsUniform() const { return !_cells; }
    // Folds an array of one repeated cell back to the compact form.
    void Compact();
    // Direct write access for the generator; allocates the array.
    Cell* MutableCells();
    bool IsEmpty() const { return !_cells && CellType(_uniform) == EMPTY_VOXEL; }

    std::uint16_t DamageAt(int index) const;
    void SetDamage(int index, std::uint16_t damage);
    std::uint32_t TintAt(int index) const;
    void SetTint(int index, std::uint32_t tint);
    const std::vector<VoxelExtra>& extras() const { return _extras; }
    void ClearExtras() { _extras.clear(); }
    // Replaces everything the raw data carries, keeping coord, pool index and flags.
    void CopyContentFrom(const Chunk& other);
    void TakeContentFrom(Chunk&& other);
    bool SameContent(const Chunk& other) const;

    // Bytes this chunk keeps on the heap beyond the object itself.
    std::size_t HeapBytes() const;

    int poolIndex = -1;           // slot in the world's chunk pool, shown in debug readouts
    bool generated = false;       // terrain has been committed (or raw data applied)
    bool modified = false;        // changed since generation
    // On the GPU of this client's terrain renderer, which alone writes it; whether the chunk
    // counts as rendered is VoxelWorld::IsChunkRendered, which also answers where nothing draws.
    bool meshed = false;
    bool navigable = false;       // it and its neighbours are generated
    bool detailed = false;        // the world's detail generators have seen it
    bool aboveTerrain = false;    // generated above every column's surface
    bool pendingGeneration = false;
    // The world's change count at this chunk's last change. Every change of a chunk's content
    // goes through the world, which counts it (and so invalidates what was written for peers).
    std::uint64_t changeSerial = 0;
    double keepUntil = 0;         // real seconds; asked for by the game, not unloaded before then

private:
    friend class VoxelWorld;
    // The chunk's changes as last written for peers, and the change they were written at: a chunk
    // sent live and then to every late joiner is written, and its terrain generated, once a change.
    mutable std::vector<std::uint8_t> _changesWritten;
    mutable std::uint64_t _changesWrittenAt = 0;

    VoxelExtra* FindExtra(int index);
    void DropDefaultExtra(int index);

    ChunkCoord _coord;
    Cell _uniform = 0;
    std::unique_ptr<Cell[]> _cells;
    std::vector<VoxelExtra> _extras;  // sorted by index
};

}  // namespace qs::voxel
