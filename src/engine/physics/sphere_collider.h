// A sphere; scaled by the largest component of its object's scale.
#pragma once

#include "engine/physics/collider.h"

namespace qs {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // units
    WorldShape Shape() const override;
};

}  // namespace qs
