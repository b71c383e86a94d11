// Mixin for components that want trigger and collision callbacks. The physics world calls these on
// every active component of the collider's object and, when the collider belongs to a body on
// another object, on that body's object too — after the step, so a callback may destroy things.
#pragma once

#include "engine/physics/physics_types.h"

namespace qs {

class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace qs
