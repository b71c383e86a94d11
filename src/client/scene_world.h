// The world the scene's models stand in, as this client knows it: the voxels of the terrain
// source, in the scene's coordinates (the world's, moved by its pivot), and the light the terrain
// renderer worked out for them. Lets models, effects and the eye ask what is solid, what is
// water, how bright a place is and what an eye can see past.
#pragma once

#include "client/models/model_world.h"
#include "voxel/chunk.h"

#include <glm/vec3.hpp>

namespace qs::voxel {
struct VoxelDefinition;
}

namespace qs::client {

class ITerrainSource;
class TerrainRenderer;

class SceneWorld : public IModelWorld {
public:
    SceneWorld(ITerrainSource& source, const TerrainRenderer* terrain, const glm::vec3& pivot = glm::vec3(0.0f))
        : _source(source), _terrain(terrain), _pivot(pivot) {}

    LightLevels LightAt(const glm::vec3& position) const override;
    bool IsSolidAt(const glm::vec3& position) const override;
    // In a water cell, below its surface (which sits a little under the top of the cell).
    bool IsWaterAt(const glm::vec3& position) const override;
    // No opaque voxel on the line between the two points (leaves, glass and water let it by).
    bool Sees(const glm::vec3& from, const glm::vec3& to) const;
    // The voxel at a position, or none (air, or a chunk not loaded).
    const voxel::VoxelDefinition* VoxelAt(const glm::vec3& position, voxel::Cell* cell = nullptr) const;

private:
    ITerrainSource& _source;
    const TerrainRenderer* _terrain;
    glm::vec3 _pivot;
};

}  // namespace qs::client
