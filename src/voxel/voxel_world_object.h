// The world's per-object behaviour component: an object that lives in the voxel world. The world
// keeps the chunks around it loaded (within `chunkExtents`) and tests placed voxels against its
// bounds when it is on the voxel layer.
#pragma once

#include "engine/component.h"

#include <glm/vec3.hpp>

namespace qs::voxel {

class VoxelWorldObject : public qs::Component {
public:
    glm::ivec3 chunkExtents{1, 1, 1};      // chunks kept loaded on each side of the object's chunk
    glm::vec3 boundsCenter{0, 0.9f, 0};    // local offset of the overlap box
    glm::vec3 boundsHalfSize{0.3f, 0.9f, 0.3f};
    bool onVoxelLayer = true;  // placed voxels may not overlap it

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace qs::voxel
