#include "gl_scene.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QS_LSAN 1
#endif

namespace qs::client::test {
namespace {

const char* VOXELS = R"([
  {"name": "Stone", "renderType": "opaque", "textures": ["stone"], "tint": [0.5, 0.5, 0.5, 1]},
  {"name": "Grass", "renderType": "opaque", "textures": ["grass_top", "dirt", "grass_side"], "tint": [0.3, 0.7, 0.2, 1]},
  {"name": "Sand", "renderType": "opaque", "textures": ["sand"]},
  {"name": "Wood", "renderType": "opaque", "textures": ["wood_top", "wood_side"]},
  {"name": "Leaves", "renderType": "cutout", "opacity": 3, "textures": ["leaves"]},
  {"name": "TallGrass", "renderType": "crossedQuad", "opacity": 0, "textures": ["tall_grass"]},
  {"name": "Water", "renderType": "water", "opacity": 2, "textures": ["water"]},
  {"name": "Painted", "renderType": "opaque", "textures": ["no_such_texture"], "tint": [0.9, 0.1, 0.6, 1]},
  {"name": "Torch", "renderType": "crossedQuad", "opacity": 0, "light": 14, "textures": ["torch"]}
])";

}  // namespace

FixedTerrain::FixedTerrain(Log& log) {
    _content = voxel::ContentCatalogue::FromJson(VOXELS, "[]", "[]", "[]", log);
    for (int cz = -2; cz <= 2; ++cz)
        for (int cx = -2; cx <= 2; ++cx) {
            voxel::Chunk& c = _chunks.try_emplace({cx, 0, cz}, voxel::ChunkCoord{cx, 0, cz}).first->second;
            c.generated = true;
        }
    // Set ignores a cell with no chunk; chunks -2 to 2 begin at cell -32, so lower columns leave
    // nothing behind.
    for (int z = -40; z < 40; ++z)
        for (int x = -40; x < 40; ++x) {
            for (int y = 0; y < 4; ++y) Set(x, y, z, "Stone");
            Set(x, 4, z, "Grass");
        }
    for (int z = 4; z < 10; ++z)  // a pool, sand at its bottom
        for (int x = -6; x < 2; ++x) {
            Set(x, 3, z, "Sand");
            Set(x, 4, z, "Water");
        }
    for (int y = 5; y < 12; ++y) Set(8, y, 12, "Stone");  // a tower
    for (int y = 5; y < 9; ++y) Set(-10, y, 14, "Wood");  // a tree
    // The centre cell at y 8 is left out, because the top of the trunk stands there.
    for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx)
            for (int y = 8; y < 11; ++y)
                if (dx || dz || y > 8) Set(-10 + dx, y, 14 + dz, "Leaves");
    // Two rows of six: i = 7 gives x = -2 and z = 3.
    for (int i = 0; i < 12; ++i) Set(-3 + i % 6, 5, 1 + i / 6 * 2, "TallGrass");
    Set(4, 5, 4, "Painted");
}

voxel::Chunk* FixedTerrain::FindChunk(voxel::ChunkCoord c) {
    auto it = _chunks.find({c.x, c.y, c.z});
    return it == _chunks.end() ? nullptr : &it->second;
}

void FixedTerrain::ForEachChunk(const std::function<void(voxel::Chunk&)>& visit) {
    for (auto& [k, c] : _chunks) visit(c);
}

void FixedTerrain::Set(int x, int y, int z, const char* voxel) {
    voxel::Chunk* c = FindChunk(voxel::ChunkCoord::OfCell(x, y, z));
    if (!c) return;
    // A null name empties the cell; any other name must be in VOXELS, because Id dereferences the
    // lookup result.
    const voxel::VoxelTypeId id = voxel ? Id(voxel) : voxel::EMPTY_VOXEL;
    // Masking with 15 gives the place within the chunk for negative coordinates too: -10 & 15 is
    // 6.
    c->Set(voxel::VoxelIndex(x & 15, y & 15, z & 15), voxel::MakeCell(id));
}

void CheckLeaksBeforeTheDriverLoads() {
#if QS_LSAN
    // Only the first call in a process checks, so the guard and OpenTestWindow can both call this.
    __lsan_do_leak_check();
#endif
}

DriverAllocations::DriverAllocations() {
    CheckLeaksBeforeTheDriverLoads();
#if QS_LSAN
    __lsan_disable();
#endif
}

DriverAllocations::~DriverAllocations() {
#if QS_LSAN
    __lsan_enable();
#endif
}

std::unique_ptr<Window> OpenTestWindow(Log& log, int width, int height) {
    CheckLeaksBeforeTheDriverLoads();
    WindowSettings s;
    s.width = width;
    s.height = height;
    s.hidden = true;
    s.vsync = false;
    return Window::Open(s, log);
}

}  // namespace qs::client::test
