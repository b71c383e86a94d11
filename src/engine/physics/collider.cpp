/*
 * Turns each collider's local settings and its object's transform into a world-space shape,
 * computed afresh on each call. Enabling, disabling and destroying a collider are passed on to the
 * runtime's physics world.
 */
#include "engine/physics/collider.h"

#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime.h"

#include <algorithm>

namespace qs {
namespace {
float MaxAbs(const glm::vec3& v) { return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z))); }
}  // namespace

int Collider::layer() const { return gameObject().layer(); }

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto* body : t->gameObject().GetComponents<Rigidbody>())
            if (body->isActiveAndEnabled()) return body;
    return nullptr;
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& p) const {
    WorldShape s = Shape();
    float d = s.Distance(p);
    // A point inside or on the surface is its own closest point.
    if (d <= 0) return p;
    return p - s.NormalAt(p) * d;
}

void Collider::OnEnable() { PhysicsWorld::Of(runtime()).Register(*this); }
void Collider::OnDisable() { PhysicsWorld::Of(runtime()).Unregister(*this); }
void Collider::OnDestroy() { PhysicsWorld::Of(runtime()).Forget(*this); }

glm::vec3 Collider::WorldCenter() const {
    const Transform& t = transform();
    // Scale comes before rotation because the offset is in the object's own axes.
    return t.position() + t.rotation() * (center * t.lossyScale());
}

WorldShape SphereCollider::Shape() const {
    // A sphere cannot stretch, so the largest scale counts: radius 0.5 at scale (1, -3, 2) gives
    // 1.5.
    return WorldShape::Sphere(WorldCenter(), radius * MaxAbs(transform().lossyScale()));
}

WorldShape BoxCollider::Shape() const {
    return WorldShape::Box(WorldCenter(), size * 0.5f * glm::abs(transform().lossyScale()), transform().rotation());
}

WorldShape CapsuleCollider::Shape() const {
    glm::vec3 scale = glm::abs(transform().lossyScale());
    int axis = std::clamp(direction, 0, 2);
    float r = radius * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    // Height 2 and radius 0.5 at scale 1 leave 0.5; a capsule shorter than its caps becomes a
    // sphere.
    float halfLine = std::max(0.0f, height * 0.5f * scale[axis] - r);
    glm::vec3 along(0.0f);
    along[axis] = 1.0f;
    along = transform().rotation() * along * halfLine;
    glm::vec3 c = WorldCenter();
    return WorldShape::Capsule(c - along, c + along, r);
}

}  // namespace qs
