#include "client/scene_world.h"

#include "client/terrain/terrain_renderer.h"
#include "client/terrain/terrain_source.h"
#include "voxel/content_catalogue.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qs::client {

const voxel::VoxelDefinition* SceneWorld::VoxelAt(const glm::vec3& scene, voxel::Cell* cell) const {
    const glm::vec3 p = scene - _pivot;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return nullptr;
    const int x = voxel::FloorToCell(p.x), y = voxel::FloorToCell(p.y), z = voxel::FloorToCell(p.z);
    const voxel::Chunk* chunk = _source.FindChunk(voxel::ChunkCoord::OfCell(x, y, z));
    if (!chunk || !chunk->generated) return nullptr;
    const voxel::Cell c = chunk->Get(voxel::VoxelIndex(x & 15, y & 15, z & 15));
    if (cell) *cell = c;
    return _source.content().Voxel(voxel::CellType(c));
}

LightLevels SceneWorld::LightAt(const glm::vec3& position) const {
    return _terrain ? _terrain->LightAt(position - _pivot) : LightLevels{};
}

bool SceneWorld::IsSolidAt(const glm::vec3& position) const {
    const voxel::VoxelDefinition* v = VoxelAt(position);
    return v && v->IsSolid();
}

bool SceneWorld::IsWaterAt(const glm::vec3& position) const {
    voxel::Cell cell = 0;
    const voxel::VoxelDefinition* v = VoxelAt(position, &cell);
    if (!v || !v->IsWater()) return false;
    const voxel::VoxelDefinition* above = VoxelAt(position + glm::vec3(0, 1, 0));
    if (above && above->IsWater()) return true;
    // The open surface is drawn at seven eighths of the water's height in its cell.
    const float floor = std::floor(position.y - _pivot.y);
    return position.y - _pivot.y - floor < voxel::CellAmount(cell) * 0.875f;
}

bool SceneWorld::Sees(const glm::vec3& from, const glm::vec3& to) const {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (!(length > 0)) return true;
    constexpr float STEP = 0.25f;  // metres; finer than a cell, so no corner is skipped twice
    for (float t = STEP; t < length; t += STEP) {
        const voxel::VoxelDefinition* v = VoxelAt(from + d * (t / length));
        if (v && v->renderType == voxel::RenderType::Opaque) return false;
    }
    return true;
}

}  // namespace qs::client
