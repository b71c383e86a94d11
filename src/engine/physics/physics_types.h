// Plain types shared by the physics world's queries, bodies and callbacks: layer masks, hits,
// contacts, force modes and the collision record handed to listeners.
#pragma once

#include <glm/vec3.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace qs {

class Collider;
class Rigidbody;
class Transform;

// One bit per object layer (GameObject::layer(), 0..31).
using LayerMask = std::uint32_t;
constexpr LayerMask ALL_LAYERS = 0xFFFFFFFFu;
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction : std::uint8_t { Ignore, Collide };

enum class ForceMode : std::uint8_t {
    Force,           // mass-scaled, over the step (N)
    Acceleration,    // ignores mass, over the step (m/s²)
    Impulse,         // mass-scaled, at once (N·s)
    VelocityChange,  // ignores mass, at once (m/s)
};

// Continuous modes sweep a fast body along its step so it cannot pass through thin things.
enum class CollisionDetectionMode : std::uint8_t { Discrete, Continuous, ContinuousDynamic };

// What a query looks at. Voxels count as being on `PhysicsSettings::voxelLayer`.
struct QueryOptions {
    LayerMask layerMask = ALL_LAYERS;
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore;
    bool hitVoxels = true;
    // Colliders on this transform or below it are skipped (the caster's own body).
    const Transform* ignoreRoot = nullptr;
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    Collider* collider = nullptr;  // null for a voxel hit
    bool voxel = false;
    glm::ivec3 cell{0};  // the struck voxel cell when `voxel`

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // points from the other thing toward the receiver
    float separation = 0;    // negative while penetrating
};

// Handed to OnCollisionEnter/Stay/Exit: the other side of the contact, as the receiver sees it.
struct Collision {
    Collider* collider = nullptr;    // the other collider; null when the other side is the voxel world
    Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
    bool voxel = false;
    glm::ivec3 cell{0};
    glm::vec3 relativeVelocity{0.0f};
    glm::vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;

    Transform* transform() const;
};

}  // namespace qs
