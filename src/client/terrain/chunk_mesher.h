// Turns a chunk (with its neighbourhood and light) into vertex data for the GPU: faces between
// opaque voxels are culled, neighbouring faces of one plane that look alike are merged into one
// quad (the texture repeats across it), every vertex carries ambient occlusion and the smoothed
// sky and block light of the cells around its corner, plants become crossed quads, and water
// goes to its own list, with the depth below its surface, so it can be drawn translucent after
// everything opaque. Far chunks can be meshed with less detail. Pure CPU work on copied data, so
// it runs on any worker thread.
#pragma once

#include "client/terrain/block_looks.h"
#include "client/terrain/chunk_neighbourhood.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qs::client {

class VoxelLight;

// 12 bytes, three words the vertex shader unpacks (PackVertex says which bits hold what).
struct TerrainVertex {
    std::uint32_t a = 0, b = 0, c = 0;
};
static_assert(sizeof(TerrainVertex) == 12);

// One vertex unpacked, as the mesher makes it and tests read it.
struct VertexFields {
    int x = 0, y = 0, z = 0;  // sixteenths of a cell from the chunk's lowest corner, 0..256
    int u = 0, v = 0;         // sixteenths of a tile; a merged face runs over several tiles
    int layer = 0;            // texture layer, 0..255
    int normal = 0;           // Face, or 6 for plants (lit from above)
    int occlusion = 3;        // 0 (dark corner) .. 3 (open)
    int crack = 0;            // 0: whole, 1 .. CRACK_STAGES: ever more cracked by damage
    bool sways = false;       // the vertex moves in the wind
    bool water = false;       // a face of water (not glass)
    bool waterSurface = false;  // the top of the water, open to the air
    bool solid = false;       // drawn without cutting out clear texels (far leaves)
    int sky = 15, block = 0;  // light levels, 0..15
    int depth = 0;            // cells of water under a water vertex, 0..15
    int corner = 0;           // which corner of its quad: 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left
    std::uint32_t tint = 0xFFFFFFFFu;  // RGBA8, r in the low byte; kept to 5, 6 and 5 bits
};
TerrainVertex PackVertex(const VertexFields& f);
VertexFields UnpackVertex(const TerrainVertex& v);

inline constexpr int CRACK_STAGES = 3;
// The crack stage of a voxel with `damage` of its `resistancePoints` used up: any damage shows.
int CrackStage(int damage, int resistancePoints);

struct ChunkMesh {
    std::vector<TerrainVertex> opaque;  // opaque and cutout cubes, plants; quads of 4 vertices
    std::vector<TerrainVertex> water;   // translucent water and glass-like blocks
    // The opaque quads face by face (Face order), then the plants: the first quad of each, and
    // the end. A renderer skips the faces turned away from the eye.
    std::array<std::uint32_t, FACE_COUNT + 2> opaqueGroups{};
    std::size_t QuadCount() const { return (opaque.size() + water.size()) / 4; }
    std::size_t Bytes() const { return (opaque.size() + water.size()) * sizeof(TerrainVertex); }
    bool empty() const { return opaque.empty() && water.empty(); }
};

struct MeshOptions {
    bool merge = true;   // merge neighbouring faces that look alike
    bool far = false;    // a far chunk: no plants, leaves drawn as solid blocks
};

class ChunkMesher {
public:
    explicit ChunkMesher(const BlockLookTable& looks) : _looks(looks) {}
    // Clears `out` and fills it; keeps its capacity, so a worker reuses one mesh's memory.
    // Without `light` every cell counts as in full sunlight.
    void Build(const ChunkNeighbourhood& cells, ChunkMesh& out, const VoxelLight* light = nullptr,
               const MeshOptions& options = {}) const;

private:
    struct Face;
    struct Context;
    void FacesOfSlice(Context& ctx, int face, int slice, Face* grid) const;
    void Emit(Context& ctx, int face, int i, int j, int w, int h, const Face& f) const;
    void AddPlant(Context& ctx, int x, int y, int z, const BlockLook& look, std::uint32_t tint) const;

    const BlockLookTable& _looks;
};

}  // namespace qs::client
