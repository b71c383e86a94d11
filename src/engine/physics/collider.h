// Base of every collision shape on a game object. A collider registers with its runtime's physics
// world while active and enabled; its layer is its object's layer. A trigger reports overlaps
// instead of pushing things apart. The body it moves with is the nearest Rigidbody at or above
// its object.
#pragma once

#include "engine/component.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/world_shape.h"

namespace qs {

class PhysicsWorld;

class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};  // offset from the object's origin, in its own axes (units)

    // The shape where the object stands now.
    virtual WorldShape Shape() const = 0;
    Aabb bounds() const { return Shape().Bounds(); }
    int layer() const;
    Rigidbody* attachedRigidbody() const;
    glm::vec3 ClosestPoint(const glm::vec3& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Position of `center` in the world and the object's rotation and scale.
    glm::vec3 WorldCenter() const;

private:
    friend class PhysicsWorld;
    int _slot = -1;  // index in the physics world's collider list while registered
    bool _reportedBroken = false;
};

}  // namespace qs
