// A walking body moved only by Move(): it slides along voxels and solid colliders, steps up
// ledges up to `stepOffset` high, and reports what it touched. Its collision volume against the
// world is the upright box around its capsule, which keeps walking on voxel terrain exact and
// free of snags; against triggers and bodies it is the capsule itself.
#pragma once

#include "engine/physics/collider.h"

#include <cstdint>

namespace qs {

enum CollisionFlags : std::uint8_t { COLLIDED_NONE = 0, COLLIDED_SIDES = 1, COLLIDED_ABOVE = 2, COLLIDED_BELOW = 4 };

class CharacterController : public Collider {
public:
    float radius = 0.4f;      // units
    float height = 1.8f;      // units, feet to head
    float stepOffset = 1.05f; // highest ledge climbed without a jump (units): one voxel
    float skinWidth = 0.01f;  // gap kept to obstacles (units)

    WorldShape Shape() const override;

    // Moves by `motion` (units), sliding along what blocks it. Returns what it touched.
    std::uint8_t Move(const glm::vec3& motion);
    bool isGrounded() const { return _grounded; }
    std::uint8_t collisionFlags() const { return _flags; }
    // Displacement of the last Move divided by the frame time.
    const glm::vec3& velocity() const { return _velocity; }

private:
    Aabb Box() const;
    float Sweep(Aabb& box, int axis, float amount, std::uint8_t& flags);

    bool _grounded = false;
    std::uint8_t _flags = COLLIDED_NONE;
    glm::vec3 _velocity{0.0f};
};

}  // namespace qs
