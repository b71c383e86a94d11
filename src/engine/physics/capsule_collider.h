// A capsule: a cylinder with hemispherical ends along one of its object's axes.
#pragma once

#include "engine/physics/collider.h"

namespace qs {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // units
    float height = 2.0f;  // end to end, caps included (units)
    int direction = 1;    // axis of the object it lies along: 0 x, 1 y, 2 z
    WorldShape Shape() const override;
};

}  // namespace qs
