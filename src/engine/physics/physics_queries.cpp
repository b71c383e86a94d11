// The physics world's queries: ray and sphere casts (voxels by grid walk, colliders exactly),
// overlap tests, and the voxel contacts that both the queries and the simulation use.
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Transform* Collision::transform() const { return collider ? &collider->transform() : nullptr; }

// ---- voxels ---------------------------------------------------------------------------------

std::optional<ShapeContact> PhysicsWorld::VoxelContact(const WorldShape& s, const glm::ivec3& cell) const {
    // Looks for the shortest way out of one cell: for each open face, how far the shape must move
    // along the normal to clear it. It does not test that the cell itself is solid; the step's
    // code checks that first.
    Aabb box = CellBounds(cell);
    if (!s.OverlapsAabb(box)) return std::nullopt;
    // Leave only through a face that is open: a face shared with another solid cell would snag
    // a body sliding across the seam between two flat cells.
    static const glm::ivec3 FACES[6] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}};
    float best = std::numeric_limits<float>::max();
    glm::vec3 normal(0, 1, 0);
    bool any = false;
    for (const auto& f : FACES) {
        if (IsSolid(cell + f)) continue;
        glm::vec3 n(f);
        // The face's position measured along n, so it changes sign for faces that look down an
        // axis: the low x face of cell 3 is at -3. A sphere of radius 0.5 at (0.5, 1.3, 0.5) over
        // cell (0, 0, 0) has its low point at 0.8, so the top face gives 1 - 0.8 = 0.2, while the
        // +X face gives 1 - 0 = 1 and loses.
        float faceLevel = glm::dot(glm::vec3(cell) + glm::vec3(0.5f) + n * 0.5f, n);
        float depth = faceLevel - s.MinAlong(n);
        if (depth < best) {
            best = depth;
            normal = n;
            any = true;
        }
    }
    // With all six neighbours solid there is no open face to choose, so the shape is pushed up to
    // the top of this cell.
    if (!any) {
        normal = {0, 1, 0};
        best = static_cast<float>(cell.y + 1) - s.MinAlong(normal);
    }
    if (best <= 0) return std::nullopt;
    // The shape's deepest point along the normal, kept on the cell.
    glm::vec3 centre = s.Centre();
    // Slides the centre back along the normal to the level of the lowest point. For a sphere at
    // height 1.3 with its low point at 0.8 that is 0.5 down. The clamp below matters for wide
    // shapes, whose centre may lie outside this cell.
    glm::vec3 deepest = centre - normal * (glm::dot(centre, normal) - s.MinAlong(normal));
    return ShapeContact{normal, best, glm::clamp(deepest, box.min, box.max)};
}

bool PhysicsWorld::OverlapsVoxels(const WorldShape& shape) const {
    if (!voxels()) return false;
    Aabb box = shape.Bounds();
    glm::ivec3 lo = CellOf(box.min), hi = CellOf(box.max);
    for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z)
            for (int x = lo.x; x <= hi.x; ++x)
                if (voxels()->IsSolid(x, y, z) && shape.OverlapsAabb(CellBounds({x, y, z}))) return true;
    return false;
}

std::optional<RaycastHit> PhysicsWorld::CastVoxels(const glm::vec3& origin, const glm::vec3& dir, float radius,
                                                    float maxDistance) const {
    // dir must have unit length, since t is used as a distance; CastAll normalises it. At most one
    // hit comes back, the first cell met.
    if (!voxels()) return std::nullopt;
    if (radius <= 0) {
        // Grid walk through the cells the ray crosses; the cell it starts in is not reported.
        glm::ivec3 cell = CellOf(origin);
        glm::ivec3 step;
        glm::vec3 tMax, tDelta;
        for (int i = 0; i < 3; ++i) {
            if (dir[i] > 0) {
                step[i] = 1;
                tDelta[i] = 1.0f / dir[i];
                // tMax is the distance to the next cell border on this axis and tDelta the
                // distance between borders. From x = 0.25 with dir.x = 0.5 the first border is (0
                // + 1 - 0.25) / 0.5 = 1.5 away and the following ones are 2 apart.
                tMax[i] = (static_cast<float>(cell[i]) + 1.0f - origin[i]) / dir[i];
            } else if (dir[i] < 0) {
                step[i] = -1;
                tDelta[i] = -1.0f / dir[i];
                tMax[i] = (static_cast<float>(cell[i]) - origin[i]) / dir[i];
            } else {
                step[i] = 0;
                tDelta[i] = tMax[i] = std::numeric_limits<float>::infinity();
            }
        }
        float t = 0;
        // Along a unit direction each axis crosses at most one border per unit of distance, plus
        // one. The count therefore outlasts a walk that ends by distance, and still bounds the
        // loop.
        int limit = static_cast<int>(maxDistance * 3) + 3;
        while (limit-- > 0) {
            int axis = tMax.x < tMax.y ? (tMax.x < tMax.z ? 0 : 2) : (tMax.y < tMax.z ? 1 : 2);
            t = tMax[axis];
            if (t > maxDistance) return std::nullopt;
            cell[axis] += step[axis];
            tMax[axis] += tDelta[axis];
            if (voxels()->IsSolid(cell.x, cell.y, cell.z)) {
                RaycastHit hit;
                hit.distance = t;
                hit.point = origin + dir * t;
                hit.normal = glm::vec3(0.0f);
                hit.normal[axis] = static_cast<float>(-step[axis]);
                hit.voxel = true;
                hit.cell = cell;
                return hit;
            }
        }
        return std::nullopt;
    }
    // A sphere: advance in steps shorter than its radius, then narrow down on the first touch.
    // Cells the sphere already overlaps at the start are not reported.
    auto touching = [&](const glm::vec3& c, glm::ivec3* found) {
        glm::ivec3 lo = CellOf(c - glm::vec3(radius)), hi = CellOf(c + glm::vec3(radius));
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) {
                    if (!voxels()->IsSolid(x, y, z)) continue;
                    WorldShape cellShape = WorldShape::Cell({x, y, z});
                    if (cellShape.Distance(c) >= radius) continue;
                    // Measured from the start of the cast, so a sphere already pressed into a
                    // floor can still be cast along it. It also makes the start count as free,
                    // which the halving below relies on.
                    if (cellShape.Distance(origin) < radius) continue;
                    if (found) *found = {x, y, z};
                    return true;
                }
        return false;
    };
    float stepLen = std::clamp(radius * 0.5f, 0.05f, 0.25f);
    float prev = 0;
    for (float t = stepLen;; t += stepLen) {
        float tt = std::min(t, maxDistance);
        if (touching(origin + dir * tt, nullptr)) {
            float lo = prev, hi = tt;
            // lo stays a position that touches nothing and hi one that touches. Twelve halvings
            // shrink a step of at most 0.25 to 0.25 / 4096, about 0.00006.
            for (int i = 0; i < 12; ++i) {
                float mid = (lo + hi) * 0.5f;
                (touching(origin + dir * mid, nullptr) ? hi : lo) = mid;
            }
            glm::ivec3 cell;
            touching(origin + dir * hi, &cell);
            glm::vec3 c = origin + dir * lo;
            WorldShape cellShape = WorldShape::Cell(cell);
            RaycastHit hit;
            // The free side is reported, so moving the sphere by this distance does not press it
            // into the cell. The centre c is outside the cell there too, which gives NormalAt and
            // Distance an outside point to work from.
            hit.distance = lo;
            hit.normal = cellShape.NormalAt(c);
            hit.point = c - hit.normal * cellShape.Distance(c);
            hit.voxel = true;
            hit.cell = cell;
            return hit;
        }
        prev = tt;
        if (tt >= maxDistance) return std::nullopt;
    }
}

// ---- queries --------------------------------------------------------------------------------

int PhysicsWorld::CastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                          std::span<RaycastHit> results, const QueryOptions& options, bool nearestOnly) const {
    if (results.empty() || !(maxDistance > 0) || !IsFinite(origin) || !IsFinite(direction)) return 0;
    float len = glm::length(direction);
    if (!(len > 1e-9f)) return 0;
    glm::vec3 dir = direction / len;
    // An infinite distance is let in and cut here, which keeps the sweep box finite and the voxel
    // walk countable in an int.
    maxDistance = std::min(maxDistance, 1e6f);
    std::vector<RaycastHit> hits;
    if (options.hitVoxels && (options.layerMask & LayerBit(settings.voxelLayer)))
        if (auto v = CastVoxels(origin, dir, radius, maxDistance)) {
            hits.push_back(*v);
            // With only the nearest wanted, colliders need not be tried beyond the voxel hit.
            // Otherwise the full length stays, though the voxel world still adds one hit at most.
            maxDistance = nearestOnly ? v->distance : maxDistance;
        }
    Aabb sweep{glm::min(origin, origin + dir * maxDistance) - glm::vec3(radius),
               glm::max(origin, origin + dir * maxDistance) + glm::vec3(radius)};
    for (Collider* c : _colliders) {
        if (!Filter(*c, options)) continue;
        WorldShape s = c->Shape();
        if (!s.Bounds().Overlaps(sweep)) continue;
        auto t = Cast(s, origin, dir, radius, maxDistance);
        if (!t) continue;
        RaycastHit hit;
        hit.distance = *t;
        glm::vec3 centre = origin + dir * *t;
        hit.normal = s.NormalAt(centre);
        // The cast distance is where the centre stops, so the contact lies one radius back against
        // the normal; for a ray the radius is 0 and the point is the centre itself.
        hit.point = centre - hit.normal * radius;
        hit.collider = c;
        hits.push_back(hit);
    }
    // Sorted before cutting to the size of results, so a short span keeps the nearest hits. Hits
    // at equal distance come in no fixed order.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    int n = static_cast<int>(std::min(hits.size(), results.size()));
    std::copy_n(hits.begin(), n, results.begin());
    return n;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           const QueryOptions& options) const {
    return CastAll(origin, 0, direction, maxDistance, {&hit, 1}, options, true) > 0;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::span<RaycastHit> results, const QueryOptions& options) const {
    return CastAll(origin, 0, direction, maxDistance, results, options, false);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              RaycastHit& hit, const QueryOptions& options) const {
    // With 0 as its first argument, std::max turns a negative or NaN radius into 0, which makes
    // the cast a plain ray.
    return CastAll(origin, std::max(0.0f, radius), direction, maxDistance, {&hit, 1}, options, true) > 0;
}

int PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                                std::span<RaycastHit> results, const QueryOptions& options) const {
    return CastAll(origin, std::max(0.0f, radius), direction, maxDistance, results, options, false);
}

int PhysicsWorld::Overlap(const WorldShape& shape, std::span<Collider*> results, const QueryOptions& options) const {
    int n = 0;
    Aabb box = shape.Bounds();
    for (Collider* c : _colliders) {
        // Stops once results is full, so the returned count cannot tell whether more colliders
        // overlap. The order is that of _colliders, not of distance.
        if (n >= static_cast<int>(results.size())) break;
        if (!Filter(*c, options)) continue;
        WorldShape s = c->Shape();
        if (!s.Bounds().Overlaps(box) || !Contact(shape, s)) continue;
        results[n++] = c;
    }
    return n;
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                                const QueryOptions& options) const {
    if (!IsFinite(center) || !(radius >= 0)) return 0;
    return Overlap(WorldShape::Sphere(center, radius), results, options);
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                             std::span<Collider*> results, const QueryOptions& options) const {
    if (!IsFinite(center) || !IsFinite(halfExtents)) return 0;
    return Overlap(WorldShape::Box(center, halfExtents, rotation), results, options);
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, const QueryOptions& options) const {
    if (!IsFinite(center) || !(radius >= 0)) return false;
    WorldShape s = WorldShape::Sphere(center, radius);
    if (options.hitVoxels && (options.layerMask & LayerBit(settings.voxelLayer)) && OverlapsVoxels(s)) return true;
    Collider* one = nullptr;
    return Overlap(s, {&one, 1}, options) > 0;
}

void PhysicsWorld::CollectBlockers(const Aabb& region, const Collider* self, std::vector<Aabb>& out) const {
    // Adds to out without clearing it. Both ends of the region are included: x from 0.2 to 2.0
    // visits cells 0, 1 and 2.
    if (voxels()) {
        glm::ivec3 lo = CellOf(region.min), hi = CellOf(region.max);
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x)
                    if (voxels()->IsSolid(x, y, z)) out.push_back(CellBounds({x, y, z}));
    }
    for (Collider* c : _colliders) {
        if (c == self || c->isTrigger) continue;
        if (self && !CollidesWith(*self, *c)) continue;
        if (self && c->transform().IsChildOf(self->transform())) continue;
        // Colliders enter as their bounds, so a turned one blocks with the whole axis-aligned box
        // around it.
        Aabb b = c->bounds();
        if (b.Overlaps(region)) out.push_back(b);
    }
}

}  // namespace qs
