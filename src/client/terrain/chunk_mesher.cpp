#include "client/terrain/chunk_mesher.h"

#include "client/terrain/voxel_light.h"

#include <algorithm>

namespace qs::client {
namespace {

using voxel::Cell;
using voxel::RenderType;

constexpr int S = voxel::CHUNK_SIZE;
constexpr int FULL = 16;  // sixteenths in a cell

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

// The grid a face's slice is merged on: its "right" runs from the bottom-left corner to the
// bottom-right one, its "up" from the bottom-left to the top-left (axis 0 x, 1 y, 2 z).
struct Axes {
    int normal, right, up, rightSign, upSign;
};
constexpr Axes AXES[FACE_COUNT] = {
    {0, 2, 1, -1, 1}, {0, 2, 1, 1, 1}, {1, 0, 2, 1, -1}, {1, 0, 2, 1, 1}, {2, 0, 1, 1, 1}, {2, 0, 1, -1, 1},
};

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

std::uint32_t To565(std::uint32_t rgba) {
    const std::uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF;
    return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

std::uint32_t From565(std::uint32_t c) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r * 255 + 15) / 31) | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31) << 16 | 0xFF000000u;
}

// Zero in the top four bits marks a cell that fills its whole height; only such a cell can hide a
// neighbour's face.
bool FullCell(Cell c) { return (c >> 12) == 0; }

}  // namespace

// Bits: a = x 0-8, y 9-17, z 18-26, normal 27-29, occlusion 30-31;
//       b = u 0-8, v 9-17, layer 18-25, crack 26-27, sways 28, water 29, solid 30, water surface 31;
//       c = sky 0-3, block 4-7, depth 8-11, corner 12-13, tint (5-6-5) 16-31.
TerrainVertex PackVertex(const VertexFields& f) {
    auto bits = [](int v, int n) { return static_cast<std::uint32_t>(std::clamp(v, 0, (1 << n) - 1)); };
    TerrainVertex v;
    v.a = bits(f.x, 9) | bits(f.y, 9) << 9 | bits(f.z, 9) << 18 | bits(f.normal, 3) << 27 | bits(f.occlusion, 2) << 30;
    v.b = bits(f.u, 9) | bits(f.v, 9) << 9 | bits(f.layer, 8) << 18 | bits(f.crack, 2) << 26 |
          static_cast<std::uint32_t>(f.sways) << 28 | static_cast<std::uint32_t>(f.water) << 29 |
          static_cast<std::uint32_t>(f.solid) << 30 | static_cast<std::uint32_t>(f.waterSurface) << 31;
    v.c = bits(f.sky, 4) | bits(f.block, 4) << 4 | bits(f.depth, 4) << 8 | bits(f.corner, 2) << 12 | To565(f.tint) << 16;
    return v;
}

VertexFields UnpackVertex(const TerrainVertex& v) {
    VertexFields f;
    f.x = static_cast<int>(v.a & 511);
    f.y = static_cast<int>((v.a >> 9) & 511);
    f.z = static_cast<int>((v.a >> 18) & 511);
    f.normal = static_cast<int>((v.a >> 27) & 7);
    f.occlusion = static_cast<int>(v.a >> 30);
    f.u = static_cast<int>(v.b & 511);
    f.v = static_cast<int>((v.b >> 9) & 511);
    f.layer = static_cast<int>((v.b >> 18) & 255);
    f.crack = static_cast<int>((v.b >> 26) & 3);
    f.sways = (v.b >> 28) & 1;
    f.water = (v.b >> 29) & 1;
    f.solid = (v.b >> 30) & 1;
    f.waterSurface = (v.b >> 31) & 1;
    f.sky = static_cast<int>(v.c & 15);
    f.block = static_cast<int>((v.c >> 4) & 15);
    f.depth = static_cast<int>((v.c >> 8) & 15);
    f.corner = static_cast<int>((v.c >> 12) & 3);
    f.tint = From565(v.c >> 16);
    return f;
}

// Integer division gives equal steps: with 10 resistance points, damage 1 is stage 1, 4 is stage 2
// and 7 is stage 3. Damage of 10 would reach 4 and is clamped to 3.
int CrackStage(int damage, int resistancePoints) {
    if (damage <= 0 || resistancePoints <= 0) return 0;
    return std::clamp(1 + damage * CRACK_STAGES / resistancePoints, 1, CRACK_STAGES);
}

// One visible face of one cell, before merging.
struct ChunkMesher::Face {
    bool present = false;
    bool mergeable = false;
    bool translucent = false;  // goes to the water list
    std::uint64_t key = 0;     // equal keys look alike and may merge
    int x = 0, y = 0, z = 0;
    int layer = 0, crack = 0, height = FULL, uvRotation = 0;
    std::uint32_t tint = 0xFFFFFFFFu;
    bool sways = false, water = false, waterSurface = false, solid = false;
    std::uint8_t ao[4]{}, sky[4]{}, block[4]{}, depth[4]{};
};

struct ChunkMesher::Context {
    const ChunkNeighbourhood& cells;
    const VoxelLight* light;
    const MeshOptions& options;
    ChunkMesh& out;

    int Sky(int x, int y, int z) const { return light ? light->Sky(x, y, z) : 15; }
    int Block(int x, int y, int z) const { return light ? light->Block(x, y, z) : 0; }
};

void ChunkMesher::Build(const ChunkNeighbourhood& cells, ChunkMesh& out, const VoxelLight* light,
                        const MeshOptions& options) const {
    out.opaque.clear();
    out.water.clear();
    Context ctx{cells, light, options, out};
    Face grid[S * S];
    std::vector<bool> used(S * S);
    for (int f = 0; f < FACE_COUNT; ++f) {
        out.opaqueGroups[f] = static_cast<std::uint32_t>(out.opaque.size() / 4);
        for (int d = 0; d < S; ++d) {
            FacesOfSlice(ctx, f, d, grid);
            std::fill(used.begin(), used.end(), false);
            for (int j = 0; j < S; ++j)
                for (int i = 0; i < S; ++i) {
                    const Face& face = grid[i + j * S];
                    if (!face.present || used[i + j * S]) continue;
                    int w = 1, h = 1;
                    if (face.mergeable && options.merge) {
                        auto same = [&](int a, int b) {
                            const Face& o = grid[a + b * S];
                            return o.present && o.mergeable && !used[a + b * S] && o.key == face.key;
                        };
                        while (i + w < S && same(i + w, j)) ++w;
                        for (bool grow = true; grow && j + h < S; ) {
                            for (int k = 0; k < w && grow; ++k) grow = same(i + k, j + h);
                            if (grow) ++h;
                        }
                    }
                    for (int b = 0; b < h; ++b)
                        for (int a = 0; a < w; ++a) used[(i + a) + (j + b) * S] = true;
                    Emit(ctx, f, i, j, w, h, face);
                }
        }
    }
    out.opaqueGroups[FACE_COUNT] = static_cast<std::uint32_t>(out.opaque.size() / 4);
    for (int y = 0; y < S; ++y)
        for (int z = 0; z < S; ++z)
            for (int x = 0; x < S; ++x) {
                const Cell cell = cells.At(x, y, z);
                const BlockLook& look = _looks.Get(voxel::CellType(cell));
                if (look.type != RenderType::CrossedQuad) continue;
                // Far away grass is too small to see; what gives light still shows where it stands.
                if (options.far && look.light == 0) continue;
                AddPlant(ctx, x, y, z, look, PackTint(cells.TintAt(voxel::VoxelIndex(x, y, z))));
            }
    out.opaqueGroups[FACE_COUNT + 1] = static_cast<std::uint32_t>(out.opaque.size() / 4);
}

void ChunkMesher::FacesOfSlice(Context& ctx, int f, int d, Face* grid) const {
    const ChunkNeighbourhood& n = ctx.cells;
    const Axes& ax = AXES[f];
    const bool far = ctx.options.far;
    // What hides a face: an opaque block, or, far away, leaves too (they are drawn solid there).
    auto hides = [&](Cell c) {
        if (!FullCell(c)) return false;
        const RenderType t = _looks.Get(voxel::CellType(c)).type;
        return t == RenderType::Opaque || (far && t == RenderType::Cutout);
    };
    auto waterAt = [&](int x, int y, int z) { return _looks.Get(voxel::CellType(n.At(x, y, z))).type == RenderType::Water; };
    // Cells of water from this one down, the surface's own included.
    auto columnDepth = [&](int x, int y, int z) {
        int depth = 0;
        while (depth < 15 && y - depth >= ChunkNeighbourhood::LO && waterAt(x, y - depth, z)) ++depth;
        return depth;
    };
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) {
            Face& face = grid[i + j * S];
            face = Face{};
            int p[3];
            p[ax.normal] = d;
            p[ax.right] = ax.rightSign > 0 ? i : S - 1 - i;
            p[ax.up] = ax.upSign > 0 ? j : S - 1 - j;
            const int x = p[0], y = p[1], z = p[2];
            const Cell cell = n.At(x, y, z);
            const voxel::VoxelTypeId type = voxel::CellType(cell);
            if (type == voxel::EMPTY_VOXEL) continue;
            const BlockLook& look = _looks.Get(type);
            if (look.type == RenderType::Empty || look.type == RenderType::CrossedQuad) continue;
            const bool water = look.type == RenderType::Water;
            int height = FULL;
            if (!FullCell(cell)) height = static_cast<int>(voxel::CellAmount(cell) * FULL + 0.5f);
            const bool surface = water && voxel::CellType(n.At(x, y + 1, z)) != type;
            if (surface) height = (height * 7 + 4) / 8;  // the surface sits below the brim

            const int nx = x + NORMALS[f][0], ny = y + NORMALS[f][1], nz = z + NORMALS[f][2];
            const Cell other = n.At(nx, ny, nz);
            const voxel::VoxelTypeId otherType = voxel::CellType(other);
            if (hides(other) && !(f == FACE_POS_Y && height < FULL)) continue;
            // Faces between two voxels of one see-through kind (water, leaves, glass) would only
            // layer the same surface over itself.
            if (look.type != RenderType::Opaque && otherType == type) continue;
            if (water && _looks.Get(otherType).type == RenderType::Water) continue;

            const int rotation = look.rotates ? voxel::CellRotation(cell) : 0;
            int texFace = f;
            if (rotation)
                if (int ring = RingIndex(f); ring >= 0) texFace = RING[(ring - rotation + 4) & 3];
            const int index = voxel::VoxelIndex(x, y, z);
            face.present = true;
            face.translucent = water || look.type == RenderType::Transparent;
            face.x = x;
            face.y = y;
            face.z = z;
            face.layer = std::min<int>(look.layers[texFace], 255);
            face.crack = CrackStage(n.DamageAt(index), look.resistancePoints);
            face.height = height;
            face.uvRotation = (f == FACE_POS_Y || f == FACE_NEG_Y) ? rotation : 0;
            face.tint = PackTint(n.TintAt(index));
            face.sways = look.sways && look.type == RenderType::Cutout && !far;
            face.water = water;
            face.waterSurface = surface && f == FACE_POS_Y;
            face.solid = far && look.type == RenderType::Cutout;

            const int ownDepth = water ? columnDepth(x, y, z) : 0;
            bool uniform = true;
            for (int c = 0; c < 4; ++c) {
                const auto* corner = CORNERS[f][c];
                // The two cells beside the corner and the one diagonal to it, in the layer in front
                // of the face, darken it when opaque and share their light with it.
                int o1[3] = {0, 0, 0}, o2[3] = {0, 0, 0};
                int axis = 0;
                for (int a = 0; a < 3; ++a) {
                    if (NORMALS[f][a] != 0) continue;
                    (axis++ == 0 ? o1 : o2)[a] = corner[a] ? 1 : -1;
                }
                const int s1x = nx + o1[0], s1y = ny + o1[1], s1z = nz + o1[2];
                const int s2x = nx + o2[0], s2y = ny + o2[1], s2z = nz + o2[2];
                const int dx = nx + o1[0] + o2[0], dy = ny + o1[1] + o2[1], dz = nz + o1[2] + o2[2];
                const bool s1 = _looks.Opaque(n.At(s1x, s1y, s1z));
                const bool s2 = _looks.Opaque(n.At(s2x, s2y, s2z));
                const bool cr = _looks.Opaque(n.At(dx, dy, dz));
                face.ao[c] = face.translucent || far ? 3 : static_cast<std::uint8_t>(s1 && s2 ? 0 : 3 - (s1 + s2 + cr));

                // A face covered by what it borders (a part block under a full one) takes its own light.
                const bool frontOpen = !_looks.Opaque(other);
                int sky = 0, block = 0, count = 0;
                auto sample = [&](int sx, int sy, int sz) {
                    sky += ctx.Sky(sx, sy, sz);
                    block += ctx.Block(sx, sy, sz);
                    ++count;
                };
                if (frontOpen) sample(nx, ny, nz);
                else sample(x, y, z);
                // Far away a face takes the light in front of it whole: no corner stands out at
                // that distance, and even faces merge into few quads.
                if (!s1 && !far) sample(s1x, s1y, s1z);
                if (!s2 && !far) sample(s2x, s2y, s2z);
                if (!cr && !(s1 && s2) && !far) sample(dx, dy, dz);
                face.sky[c] = static_cast<std::uint8_t>((sky + count / 2) / count);
                face.block[c] = static_cast<std::uint8_t>((block + count / 2) / count);

                if (face.waterSurface && !far) {
                    // Shallow where the water meets land: the corner's four columns, land counting none.
                    int depth = ownDepth, columns = 1;
                    for (const int* o : {o1, o2}) {
                        depth += waterAt(x + o[0], y, z + o[2]) ? columnDepth(x + o[0], y, z + o[2]) : 0;
                        ++columns;
                    }
                    const int ddx = o1[0] + o2[0], ddz = o1[2] + o2[2];
                    depth += waterAt(x + ddx, y, z + ddz) ? columnDepth(x + ddx, y, z + ddz) : 0;
                    face.depth[c] = static_cast<std::uint8_t>((depth + (columns + 1) / 2) / (columns + 1));
                } else {
                    face.depth[c] = static_cast<std::uint8_t>(ownDepth);
                }
                if (c > 0 && (face.ao[c] != face.ao[0] || face.sky[c] != face.sky[0] || face.block[c] != face.block[0] ||
                              face.depth[c] != face.depth[0]))
                    uniform = false;
            }
            // A merged quad carries one set of corner values and one tile orientation, and side
            // faces of part blocks show only part of their tile.
            face.mergeable = uniform && face.uvRotation == 0 && (height == FULL || f == FACE_POS_Y);
            face.key = static_cast<std::uint64_t>(face.layer) | static_cast<std::uint64_t>(To565(face.tint)) << 8 |
                       static_cast<std::uint64_t>(face.crack) << 24 | static_cast<std::uint64_t>(face.sways) << 26 |
                       static_cast<std::uint64_t>(face.waterSurface) << 27 | static_cast<std::uint64_t>(face.solid) << 28 |
                       static_cast<std::uint64_t>(face.translucent) << 29 | static_cast<std::uint64_t>(height) << 30 |
                       static_cast<std::uint64_t>(face.ao[0]) << 36 | static_cast<std::uint64_t>(face.sky[0]) << 38 |
                       static_cast<std::uint64_t>(face.block[0]) << 42 | static_cast<std::uint64_t>(face.depth[0]) << 46;
        }
}

void ChunkMesher::Emit(Context& ctx, int f, int /*i*/, int /*j*/, int w, int h, const Face& face) const {
    const Axes& ax = AXES[f];
    int right[3] = {0, 0, 0}, up[3] = {0, 0, 0};
    right[ax.right] = ax.rightSign * FULL;
    up[ax.up] = ax.upSign * FULL;
    int bl[3];
    const int cell[3] = {face.x, face.y, face.z};
    for (int a = 0; a < 3; ++a) bl[a] = (cell[a] + CORNERS[f][0][a]) * FULL;
    const int spans[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};  // BL, BR, TR, TL in cells along right and up
    VertexFields v[4];
    for (int c = 0; c < 4; ++c) {
        VertexFields& vert = v[c];
        int p[3];
        for (int a = 0; a < 3; ++a) p[a] = bl[a] + spans[c][0] * right[a] + spans[c][1] * up[a];
        // A part block (or a water surface) ends below the top of its cell.
        if (face.height < FULL) {
            if (f == FACE_POS_Y) p[1] = face.y * FULL + face.height;
            else if (f != FACE_NEG_Y && CORNERS[f][c][1]) p[1] = face.y * FULL + face.height;
        }
        vert.x = p[0];
        vert.y = p[1];
        vert.z = p[2];
        const int uvc = (c + face.uvRotation) & 3;
        vert.u = UVS[uvc][0] ? UVS[uvc][0] * w : 0;
        vert.v = UVS[uvc][1] ? UVS[uvc][1] * h : 0;
        if (f != FACE_POS_Y && f != FACE_NEG_Y && CORNERS[f][c][1] && face.height < FULL) vert.v = FULL - face.height;
        vert.layer = face.layer;
        vert.normal = f;
        vert.occlusion = face.ao[c];
        vert.crack = face.crack;
        vert.sways = face.sways;
        vert.water = face.water;
        vert.waterSurface = face.waterSurface;
        vert.solid = face.solid;
        vert.sky = face.sky[c];
        vert.block = face.block[c];
        vert.depth = face.depth[c];
        vert.corner = c;
        vert.tint = face.tint;
    }
    // Split the quad along its darker diagonal: a dark corner then shades both triangles
    // evenly instead of filling one of them with a hard-edged dark triangle.
    const int lit[4] = {face.ao[0] * 16 + face.sky[0] + face.block[0], face.ao[1] * 16 + face.sky[1] + face.block[1],
                        face.ao[2] * 16 + face.sky[2] + face.block[2], face.ao[3] * 16 + face.sky[3] + face.block[3]};
    const int start = lit[0] + lit[2] > lit[1] + lit[3] ? 1 : 0;
    auto& list = face.translucent ? ctx.out.water : ctx.out.opaque;
    for (int c = 0; c < 4; ++c) list.push_back(PackVertex(v[(start + c) & 3]));
}

void ChunkMesher::AddPlant(Context& ctx, int x, int y, int z, const BlockLook& look, std::uint32_t tint) const {
    // Two vertical quads along the diagonals, each in both windings so it shows from every side.
    constexpr int D[2][4] = {{2, 2, 14, 14}, {2, 14, 14, 2}};
    const int sky = ctx.Sky(x, y, z), block = ctx.Block(x, y, z);
    for (const auto& d : D) {
        VertexFields q[4];
        const int px[4] = {d[0], d[2], d[2], d[0]}, pz[4] = {d[1], d[3], d[3], d[1]}, py[4] = {0, 0, FULL, FULL};
        for (int c = 0; c < 4; ++c) {
            VertexFields& v = q[c];
            v.x = x * FULL + px[c];
            v.y = y * FULL + py[c];
            v.z = z * FULL + pz[c];
            v.u = UVS[c][0];
            v.v = UVS[c][1];
            v.layer = std::min<int>(look.layers[0], 255);
            v.normal = 6;
            v.sways = look.sways && py[c] > 0;  // the stem stays in the ground
            v.sky = sky;
            v.block = block;
            v.tint = tint;
        }
        for (int c = 0; c < 4; ++c) ctx.out.opaque.push_back(PackVertex(q[c]));
        for (int c = 3; c >= 0; --c) ctx.out.opaque.push_back(PackVertex(q[(c + 3) & 3]));
    }
}

}  // namespace qs::client
