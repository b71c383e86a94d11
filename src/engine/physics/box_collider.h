// A box turned with its object.
#pragma once

#include "engine/physics/collider.h"

namespace qs {

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};  // full edge lengths along the object's axes (units)
    WorldShape Shape() const override;
};

}  // namespace qs
