/*
 * Meshing works in two steps: Gather copies a chunk and its one-cell border, then Build walks the
 * centre cells and emits quads of four vertices each. Each cell's type picks its look from the
 * table, which decides between a cube, a plant or nothing, and which list receives the quads. The
 * border lets culling and corner darkening read past the chunk's edge without a special case.
 * Vertices carry no indices, so whoever draws them must use the pattern 0, 1, 2, 2, 3, 0 per quad.
 */
#include "client/terrain/chunk_mesher.h"

#include "voxel/content_catalogue.h"

#include <algorithm>

namespace qs::client {
namespace {

using voxel::Cell;
using voxel::RenderType;

// Corners of each face, counter-clockwise seen from outside: bottom-left, bottom-right,
// top-right, top-left (for the top and bottom faces: along +x, then along -z / +z).
constexpr std::int8_t CORNERS[FACE_COUNT][4][3] = {
    {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}},  // +x
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // -x
    {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}},  // +y
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // -y
    {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // +z
    {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},  // -z
};
constexpr std::int8_t NORMALS[FACE_COUNT][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The v coordinate runs downwards, so the bottom corners get 16 and the top ones 0.
constexpr std::uint8_t UVS[4][2] = {{0, 16}, {16, 16}, {16, 0}, {0, 0}};
// Side faces in the order a quarter turn about the vertical walks through them.
constexpr Face RING[4] = {FACE_POS_Z, FACE_POS_X, FACE_NEG_Z, FACE_NEG_X};

// The top and bottom faces are not in the ring and give -1, which tells AddCube to leave their
// texture face alone.
int RingIndex(int face) {
    for (int i = 0; i < 4; ++i)
        if (RING[i] == face) return i;
    return -1;
}

// Reverses the byte order: 0xFF8000FF (red 255, green 128, blue 0, alpha 255) becomes 0xFF0080FF,
// with red in the low byte as the vertex format needs.
std::uint32_t PackTint(std::uint32_t rrggbbaa) {
    const std::uint32_t r = rrggbbaa >> 24, g = (rrggbbaa >> 16) & 0xFF, b = (rrggbbaa >> 8) & 0xFF, a = rrggbbaa & 0xFF;
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Zero in the top four bits marks a cell that fills its whole height; only such a cell can hide a
// neighbour's face.
bool FullCell(Cell c) { return (c >> 12) == 0; }

}  // namespace

BlockLookTable BlockLookTable::Build(const voxel::ContentCatalogue& content,
                                     const std::function<std::uint16_t(const voxel::VoxelDefinition&, int)>& layerOf) {
    BlockLookTable table;
    for (const auto& def : content.voxels()) {
        BlockLook look;
        look.type = def.renderType;
        look.rotates = def.SupportsTextureRotation();
        look.resistancePoints = def.resistancePoints;
        const int n = static_cast<int>(def.textures.size());
        // The index is held within the voxel's texture list; a voxel without textures still asks
        // for index 0, so `layerOf` must cope with that.
        auto layer = [&](int i) { return layerOf(def, std::min(i, std::max(0, n - 1))); };
        for (int f = 0; f < FACE_COUNT; ++f) {
            int tex = 0;
            // With two textures, 0 is top and bottom and 1 the sides. Three to five use only the
            // first three, as top, bottom and sides. From six on, the face number is the texture
            // number.
            if (n == 2) tex = (f == FACE_POS_Y || f == FACE_NEG_Y) ? 0 : 1;
            else if (n >= 3 && n < 6) tex = f == FACE_POS_Y ? 0 : f == FACE_NEG_Y ? 1 : 2;
            else if (n >= 6) tex = f;
            look.layers[f] = layer(tex);
        }
        table.Set(def.id, look);
    }
    return table;
}

// Growing the table leaves default looks in any gap between ids. Their type is Empty, so such
// voxels are not drawn.
void BlockLookTable::Set(voxel::VoxelTypeId id, const BlockLook& look) {
    if (id >= _looks.size()) _looks.resize(id + 1u);
    _looks[id] = look;
}

void ChunkNeighbourhood::Gather(const voxel::Chunk& centre,
                                const std::function<const voxel::Chunk*(voxel::ChunkCoord)>& find) {
    _coord = centre.coord();
    // Tint and damage are copied for the centre only; border cells matter just for their type and
    // height.
    _extras = centre.extras();
    constexpr int S = voxel::CHUNK_SIZE;
    for (int cy = -1; cy <= 1; ++cy)
        for (int cz = -1; cz <= 1; ++cz)
            for (int cx = -1; cx <= 1; ++cx) {
                // All 26 neighbours are visited, not just the six at the faces, because corner
                // darkening also reads cells diagonally across chunk edges and corners.
                const voxel::Chunk* chunk =
                    (cx | cy | cz) == 0 ? &centre : find({_coord.x + cx, _coord.y + cy, _coord.z + cz});
                // The cells of this neighbour that border the centre, in centre-local coordinates.
                const int x0 = cx < 0 ? -1 : cx > 0 ? S : 0, x1 = cx < 0 ? -1 : cx > 0 ? S : S - 1;
                const int y0 = cy < 0 ? -1 : cy > 0 ? S : 0, y1 = cy < 0 ? -1 : cy > 0 ? S : S - 1;
                const int z0 = cz < 0 ? -1 : cz > 0 ? S : 0, z1 = cz < 0 ? -1 : cz > 0 ? S : S - 1;
                // Subtracting cx * S turns a centre-local position into the neighbour's own: with
                // S = 16, x = -1 in the chunk at cx = -1 reads its cell 15, and x = 16 at cx = 1
                // reads its cell 0.
                for (int y = y0; y <= y1; ++y)
                    for (int z = z0; z <= z1; ++z)
                        for (int x = x0; x <= x1; ++x)
                            _cells[Index(x, y, z)] = chunk ? chunk->Get(voxel::VoxelIndex(x - cx * S, y - cy * S, z - cz * S)) : 0;
            }
}

// The binary search relies on the extras being sorted by index. A cell without an entry is
// untinted.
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

// Integer division gives equal steps: with 10 resistance points, damage 1 is stage 1, 4 is stage 2
// and 7 is stage 3. Damage of 10 would reach 4 and is clamped to 3.
int CrackStage(int damage, int resistancePoints) {
    if (damage <= 0 || resistancePoints <= 0) return 0;
    return std::clamp(1 + damage * CRACK_STAGES / resistancePoints, 1, CRACK_STAGES);
}

void ChunkMesher::Build(const ChunkNeighbourhood& n, ChunkMesh& out) const {
    out.opaque.clear();
    out.water.clear();
    constexpr int S = voxel::CHUNK_SIZE;
    for (int y = 0; y < S; ++y)
        for (int z = 0; z < S; ++z)
            for (int x = 0; x < S; ++x) {
                const Cell cell = n.At(x, y, z);
                const voxel::VoxelTypeId type = voxel::CellType(cell);
                if (type == voxel::EMPTY_VOXEL) continue;
                const BlockLook& look = _looks.Get(type);
                // This also catches ids the table doesn't know, since they read as an Empty look.
                if (look.type == RenderType::Empty) continue;
                const int index = voxel::VoxelIndex(x, y, z);
                const std::uint32_t tint = PackTint(n.TintAt(index));
                const auto crack = static_cast<std::uint8_t>(CrackStage(n.DamageAt(index), look.resistancePoints));
                if (look.type == RenderType::CrossedQuad) AddPlant(x, y, z, look, tint, out);
                else AddCube(n, x, y, z, cell, look, tint, crack, out);
            }
}

// Each of the six faces is first tested for being hidden, then given a texture layer, corner
// darkening and its vertices.
void ChunkMesher::AddCube(const ChunkNeighbourhood& n, int x, int y, int z, Cell cell, const BlockLook& look,
                          std::uint32_t tint, std::uint8_t crack, ChunkMesh& out) const {
    const voxel::VoxelTypeId type = voxel::CellType(cell);
    const bool water = look.type == RenderType::Water;
    const bool translucent = water || look.type == RenderType::Transparent;
    float height = voxel::CellAmount(cell);
    if (water && voxel::CellType(n.At(x, y + 1, z)) != type) height *= 0.875f;  // the surface sits below the brim
    const int rotation = look.rotates ? voxel::CellRotation(cell) : 0;
    auto& list = translucent ? out.water : out.opaque;

    for (int f = 0; f < FACE_COUNT; ++f) {
        const int nx = x + NORMALS[f][0], ny = y + NORMALS[f][1], nz = z + NORMALS[f][2];
        const Cell other = n.At(nx, ny, nz);
        const voxel::VoxelTypeId otherType = voxel::CellType(other);
        const bool otherFull = FullCell(other);
        // A full opaque neighbour hides the face, except above a lowered top, where the gap would
        // leave a visible hole.
        if (Opaque(other) && otherFull && !(f == FACE_POS_Y && height < 1.0f)) continue;
        // Faces between two voxels of one see-through kind (water, leaves, glass) would only
        // layer the same surface over itself.
        if (look.type != RenderType::Opaque && otherType == type) continue;
        if (water && _looks.Get(otherType).type == RenderType::Water) continue;

        int texFace = f;
        if (rotation) {
            // Steps back around the ring: with rotation 1, the +x face (ring 1) shows the texture
            // of +z (ring 0).
            if (int ring = RingIndex(f); ring >= 0) texFace = RING[(ring - rotation + 4) & 3];
        }
        const std::uint16_t layer = look.layers[texFace];

        std::uint8_t ao[4];
        TerrainVertex v[4];
        for (int c = 0; c < 4; ++c) {
            const auto* p = CORNERS[f][c];
            // The two cells beside the corner and the one diagonal to it, in the layer in front of
            // the face, darken it when opaque.
            int o1[3] = {0, 0, 0}, o2[3] = {0, 0, 0};
            int axis = 0;
            // The two axes that lie in the face each get a step towards the corner. On +x, corner
            // {1, 0, 1} gives o1 = (0, -1, 0) and o2 = (0, 0, 1).
            for (int a = 0; a < 3; ++a) {
                if (NORMALS[f][a] != 0) continue;
                (axis++ == 0 ? o1 : o2)[a] = p[a] ? 1 : -1;
            }
            const bool s1 = Opaque(n.At(nx + o1[0], ny + o1[1], nz + o1[2]));
            const bool s2 = Opaque(n.At(nx + o2[0], ny + o2[1], nz + o2[2]));
            const bool cr = Opaque(n.At(nx + o1[0] + o2[0], ny + o1[1] + o2[1], nz + o1[2] + o2[2]));
            // Two opaque sides give 0 whatever the diagonal cell holds, since it is shut off
            // behind them. One side plus the diagonal gives 1, and an open corner 3.
            ao[c] = translucent ? 3 : static_cast<std::uint8_t>(s1 && s2 ? 0 : 3 - (s1 + s2 + cr));

            auto& vert = v[c];
            vert.x = static_cast<float>(x + p[0]);
            vert.y = static_cast<float>(y) + (p[1] ? height : 0.0f);
            vert.z = static_cast<float>(z + p[2]);
            int uvc = c;
            // Top and bottom keep their texture but turn it by shifting which corner gets which
            // coordinates.
            if (rotation && (f == FACE_POS_Y || f == FACE_NEG_Y)) uvc = (c + rotation) & 3;
            vert.u = UVS[uvc][0];
            vert.v = UVS[uvc][1];
            // The side texture is cropped from the top rather than squashed: height 0.875 gives v
            // = 2, so the lower 14 sixteenths show.
            if (f != FACE_POS_Y && f != FACE_NEG_Y && p[1] && height < 1.0f)
                vert.v = static_cast<std::uint8_t>(16 - static_cast<int>(height * 16.0f + 0.5f));
            vert.layer = layer;
            vert.normal = static_cast<std::uint8_t>(f);
            vert.occlusion = ao[c];
            vert.crack = crack;
            vert.pad = 0;
            vert.tint = tint;
        }
        // Split the quad along its darker diagonal: a dark corner then shades both triangles
        // evenly instead of filling one of them with a hard-edged dark triangle.
        const int start = ao[0] + ao[2] > ao[1] + ao[3] ? 1 : 0;
        // Starting one corner later moves the split from corners 0-2 to 1-3 and keeps the winding.
        // With occlusion 3, 3, 3, 0 the sums are 6 and 3, so the split runs through dark corner 3.
        for (int c = 0; c < 4; ++c) list.push_back(v[(start + c) & 3]);
    }
}

void ChunkMesher::AddPlant(int x, int y, int z, const BlockLook& look, std::uint32_t tint, ChunkMesh& out) const {
    // Two vertical quads along the diagonals, each in both windings so it shows from every side.
    constexpr float D[2][4] = {{0.15f, 0.15f, 0.85f, 0.85f}, {0.15f, 0.85f, 0.85f, 0.15f}};
    // Each row of D holds x and z of one end, then x and z of the other.
    for (const auto& d : D) {
        TerrainVertex q[4];
        const float px[4] = {d[0], d[2], d[2], d[0]}, pz[4] = {d[1], d[3], d[3], d[1]}, py[4] = {0, 0, 1, 1};
        for (int c = 0; c < 4; ++c) {
            // Normal 6 picks the plant lighting; occlusion 3 and crack 0 leave plants undarkened
            // and without damage marks.
            q[c] = TerrainVertex{static_cast<float>(x) + px[c], static_cast<float>(y) + py[c], static_cast<float>(z) + pz[c],
                                 UVS[c][0], UVS[c][1], look.layers[0], 6, 3, 0, 0, tint};
        }
        for (int c = 0; c < 4; ++c) out.opaque.push_back(q[c]);
        // This emits corners 2, 1, 0, 3, the reverse winding, so that back-face culling leaves one
        // of the two copies visible.
        for (int c = 3; c >= 0; --c) out.opaque.push_back(q[(c + 3) & 3]);
    }
}

}  // namespace qs::client
