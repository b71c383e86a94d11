// What a ray cast or the crosshair hits: a voxel (chunk and index) or a collider's object.
#pragma once

#include "engine/object.h"
#include "voxel/chunk.h"

#include <glm/vec3.hpp>

namespace qs {
class GameObject;
}

namespace qs::voxel {

struct VoxelDefinition;

struct VoxelHitInfo {
    bool hit = false;
    Chunk* chunk = nullptr;  // valid in the frame of the hit; far unmodified chunks may unload later
    ChunkCoord chunkCoord;   // what edits resolve the chunk by, so a stale pointer is never used
    int voxelIndex = -1;  // negative: the ray struck a collider
    const VoxelDefinition* voxel = nullptr;
    glm::dvec3 voxelCenter{0, 0, 0};
    glm::dvec3 point{0, 0, 0};
    glm::vec3 normal{0, 0, 0};
    double distance = 0;
    qs::Handle<qs::GameObject> collider;
    bool isOnBlock() const { return hit && voxelIndex >= 0; }

    // The description of a hit on voxel `index` of `chunk` (what damage by a remote peer uses).
    static VoxelHitInfo OnVoxel(Chunk& chunk, int index, const glm::dvec3& voxelCenter, const glm::dvec3& point,
                                const glm::vec3& normal) {
        VoxelHitInfo h;
        h.hit = true;
        h.chunk = &chunk;
        h.chunkCoord = chunk.coord();
        h.voxelIndex = index;
        h.voxelCenter = voxelCenter;
        h.point = point;
        h.normal = normal;
        return h;
    }
};

enum class ColliderMode : std::uint8_t {
    IgnoreColliders,  // voxels only
    All,              // voxels and every collider
    IgnoreObject,     // voxels and colliders, except those of one object and its children
};

struct RayCastOptions {
    int minOpacity = 0;  // voxels of lower opacity are passed through
    ColliderMode colliderMode = ColliderMode::IgnoreColliders;
    const qs::GameObject* ignore = nullptr;
    int layerMask = -1;
    bool hitTriggers = false;  // trigger colliders stop the ray too (hit boxes of characters)
    // Ray casts never create chunks: a chunk that is not loaded lets the ray through.
};

}  // namespace qs::voxel
