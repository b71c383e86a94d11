// What models ask of the world they stand in: the light of a cell (a model in a cave is dark, by
// a torch warm), and which cells are solid or water (a dead body comes to rest on the ground or
// sinks, debris bounces off the terrain). Positions are the scene's.
#pragma once

#include "client/gl/scene_light.h"

#include <glm/vec3.hpp>

namespace qs::client {

class IModelWorld {
public:
    virtual ~IModelWorld() = default;
    virtual LightLevels LightAt(const glm::vec3& position) const = 0;
    virtual bool IsSolidAt(const glm::vec3& position) const = 0;
    virtual bool IsWaterAt(const glm::vec3& position) const = 0;
};

}  // namespace qs::client
