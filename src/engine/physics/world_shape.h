// A collider's shape placed in the world, and the exact geometry the physics world needs on it:
// bounds, support along an axis, signed distance, overlap contacts, ray and sphere casts.
// Spheres and capsules are one kind (a segment with a radius); boxes may be turned.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <optional>

namespace qs {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
};

inline Aabb CellBounds(const glm::ivec3& c) { return {glm::vec3(c), glm::vec3(c) + glm::vec3(1.0f)}; }
inline bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Push `a` along `normal` by `depth` to separate it from `b`; `point` lies on b's surface.
struct ShapeContact {
    glm::vec3 normal{0.0f};
    float depth = 0;
    glm::vec3 point{0.0f};
};

struct WorldShape {
    enum class Kind : unsigned char { Round, Box };
    Kind kind = Kind::Round;
    // Round: segment a..b (a == b for a sphere) and radius.
    glm::vec3 a{0.0f}, b{0.0f};
    float radius = 0;
    // Box: centre, half extents along its own axes, rotation.
    glm::vec3 center{0.0f};
    glm::vec3 half{0.0f};
    glm::quat rotation{1, 0, 0, 0};

    static WorldShape Sphere(const glm::vec3& c, float r);
    static WorldShape Capsule(const glm::vec3& a, const glm::vec3& b, float r);
    static WorldShape Box(const glm::vec3& c, const glm::vec3& half, const glm::quat& rot);
    // The unit cube of voxel cell `c`.
    static WorldShape Cell(const glm::ivec3& c) {
        return Box(glm::vec3(c) + glm::vec3(0.5f), glm::vec3(0.5f), glm::quat(1, 0, 0, 0));
    }

    glm::vec3 Centre() const { return kind == Kind::Round ? (a + b) * 0.5f : center; }
    Aabb Bounds() const;
    // Lowest value of dot(p, axis) over the shape.
    float MinAlong(const glm::vec3& axis) const;
    // Signed distance from `p` to the surface (negative inside).
    float Distance(const glm::vec3& p) const;
    // Outward surface direction nearest to `p`.
    glm::vec3 NormalAt(const glm::vec3& p) const;
    // Overlaps the axis-aligned box; for turned boxes the edge-against-edge axes are left out,
    // which can report a touch a hair early at a corner (fine for voxel contacts).
    bool OverlapsAabb(const Aabb& box) const;
    // Radius of the largest sphere about Centre() inside the shape (for sweeps).
    float InnerRadius() const;
};

std::optional<ShapeContact> Contact(const WorldShape& a, const WorldShape& b);

// A sphere of `radius` (0 for a ray) moving from `origin` along unit `dir`: distance to the first
// touch within `maxDistance`, or nothing. A shape the sphere already overlaps is not reported.
std::optional<float> Cast(const WorldShape& s, const glm::vec3& origin, const glm::vec3& dir, float radius,
                          float maxDistance);

}  // namespace qs
