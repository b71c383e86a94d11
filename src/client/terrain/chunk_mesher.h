// Turns a chunk (with a one-cell border from its neighbours) into vertex data for the GPU: faces
// between opaque voxels are culled, every vertex carries ambient occlusion from the three cells
// around its corner, plants become crossed quads, and water goes to its own list so it can be
// drawn translucent after everything opaque. Pure CPU work on copied data, so it runs on any
// worker thread.
#pragma once

#include "voxel/chunk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qs::voxel {
class ContentCatalogue;
}

namespace qs::client {

// Faces in the order +x, -x, +y, -y, +z, -z.
enum Face : std::uint8_t { FACE_POS_X, FACE_NEG_X, FACE_POS_Y, FACE_NEG_Y, FACE_POS_Z, FACE_NEG_Z, FACE_COUNT };

// How one voxel type is drawn, reduced to what meshing needs.
struct BlockLook {
    voxel::RenderType type = voxel::RenderType::Empty;
    std::array<std::uint16_t, FACE_COUNT> layers{};  // texture layer per face
    bool rotates = false;                            // honours the cell's texture rotation
    int resistancePoints = 0;                        // damage that breaks it; 0: never cracks
};

// Looks of every voxel type by id; built once from the catalogue and the texture layers.
class BlockLookTable {
public:
    // `layerOf` maps a texture name to its layer; textures per voxel: 1 (every face), 2 (top and
    // bottom, sides) or 3 (top, bottom, sides); more than 3 are taken as +x, -x, +y, -y, +z, -z.
    static BlockLookTable Build(const voxel::ContentCatalogue& content,
                                const std::function<std::uint16_t(const voxel::VoxelDefinition&, int)>& layerOf);
    void Set(voxel::VoxelTypeId id, const BlockLook& look);
    const BlockLook& Get(voxel::VoxelTypeId id) const {
        static const BlockLook EMPTY{};
        return id < _looks.size() ? _looks[id] : EMPTY;
    }

private:
    std::vector<BlockLook> _looks;  // index = type id
};

// 24 bytes. Positions are relative to the chunk's lowest corner.
struct TerrainVertex {
    float x, y, z;
    std::uint8_t u, v;         // texture coordinates in sixteenths of a tile (0..16)
    std::uint16_t layer;       // texture layer
    std::uint8_t normal;       // Face, or 6 for plants (lit from above)
    std::uint8_t occlusion;    // 0 (dark corner) .. 3 (open)
    std::uint8_t crack;        // 0: whole, 1 .. CRACK_STAGES: ever more cracked by damage
    std::uint8_t pad;
    std::uint32_t tint;        // RGBA8, little-endian: r in the low byte
};
static_assert(sizeof(TerrainVertex) == 24);
inline constexpr int CRACK_STAGES = 3;
// The crack stage of a voxel with `damage` of its `resistancePoints` used up: any damage shows.
int CrackStage(int damage, int resistancePoints);

struct ChunkMesh {
    std::vector<TerrainVertex> opaque;  // opaque and cutout cubes, plants; quads of 4 vertices
    std::vector<TerrainVertex> water;   // translucent water and glass-like blocks
    std::size_t QuadCount() const { return (opaque.size() + water.size()) / 4; }
    bool empty() const { return opaque.empty() && water.empty(); }
};

// The chunk's cells plus one cell of each neighbour around it, copied on the main thread so the
// mesher never touches live chunks.
class ChunkNeighbourhood {
public:
    static constexpr int SIDE = voxel::CHUNK_SIZE + 2;
    // `find` answers the chunk at a coordinate, or null when it is not loaded (read as empty).
    void Gather(const voxel::Chunk& centre, const std::function<const voxel::Chunk*(voxel::ChunkCoord)>& find);
    voxel::Cell At(int x, int y, int z) const { return _cells[Index(x, y, z)]; }  // -1 .. 16
    std::uint32_t TintAt(int index) const;                                          // centre cells
    int DamageAt(int index) const;                                                  // centre cells
    voxel::ChunkCoord coord() const { return _coord; }
    void Set(int x, int y, int z, voxel::Cell c) { _cells[Index(x, y, z)] = c; }

private:
    static int Index(int x, int y, int z) { return (x + 1) + (z + 1) * SIDE + (y + 1) * SIDE * SIDE; }
    std::array<voxel::Cell, SIDE * SIDE * SIDE> _cells{};
    std::vector<voxel::VoxelExtra> _extras;
    voxel::ChunkCoord _coord;
};

class ChunkMesher {
public:
    explicit ChunkMesher(const BlockLookTable& looks) : _looks(looks) {}
    // Clears `out` and fills it; keeps its capacity, so a worker reuses one mesh's memory.
    void Build(const ChunkNeighbourhood& cells, ChunkMesh& out) const;

private:
    void AddCube(const ChunkNeighbourhood& n, int x, int y, int z, voxel::Cell cell, const BlockLook& look,
                 std::uint32_t tint, std::uint8_t crack, ChunkMesh& out) const;
    void AddPlant(int x, int y, int z, const BlockLook& look, std::uint32_t tint, ChunkMesh& out) const;
    bool Opaque(voxel::Cell c) const { return _looks.Get(voxel::CellType(c)).type == voxel::RenderType::Opaque; }

    const BlockLookTable& _looks;
};

}  // namespace qs::client
