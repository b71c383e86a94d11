/*
 * Geometry for two convex shapes: a round one, which is a segment with a radius (a sphere when
 * both ends coincide), and an oriented box. Contact picks a routine by the two kinds, and its
 * normal points from the second shape towards the first, with the depth measured along it. Round
 * shapes reduce to closest points on segments, while boxes are handled in their own frame or by
 * projection onto axes. Cast steps along a ray using Distance, except for a ray without radius
 * against a box, which is solved directly.
 */
#include "engine/physics/world_shape.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {
namespace {

glm::vec3 ClosestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A sphere's segment has no length, so this also avoids dividing by zero for every sphere.
    if (len2 < 1e-12f) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Closest points between segments p1q1 and p2q2.
void ClosestSegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2, const glm::vec3& q2,
                           glm::vec3& c1, glm::vec3& c2) {
    glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    constexpr float EPS = 1e-12f;
    if (a <= EPS && e <= EPS) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= EPS) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= EPS) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            // Solves both infinite lines for s, then derives t from it. Parallel segments make
            // denom nearly zero, so s starts at 0 and t alone finds a closest pair.
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            s = denom > EPS ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Once t is clamped to an end of the second segment, the old s no longer fits and is
            // solved again for that end point.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

glm::vec3 ClosestOnBox(const WorldShape& box, const glm::vec3& p) {
    // In the box's own frame the nearest point is a plain clamp per axis. A point already inside
    // comes back unchanged, which RoundBox uses to detect deep overlap.
    glm::vec3 local = glm::inverse(box.rotation) * (p - box.center);
    local = glm::clamp(local, -box.half, box.half);
    return box.center + box.rotation * local;
}

glm::vec3 Axis(const glm::quat& q, int i) {
    glm::vec3 v(0.0f);
    v[i] = 1.0f;
    return q * v;
}

std::optional<ShapeContact> RoundRound(const WorldShape& a, const WorldShape& b) {
    glm::vec3 pa, pb;
    ClosestSegmentSegment(a.a, a.b, b.a, b.b, pa, pb);
    glm::vec3 d = pa - pb;
    float dist = glm::length(d);
    float r = a.radius + b.radius;
    if (dist >= r) return std::nullopt;
    glm::vec3 n = dist > 1e-6f ? d / dist : glm::vec3(0, 1, 0);
    return ShapeContact{n, r - dist, pb + n * b.radius};
}

// Round `a` against box `b`.
std::optional<ShapeContact> RoundBox(const WorldShape& a, const WorldShape& b) {
    // Alternating projection between two convex sets converges to their closest points.
    glm::vec3 p = (a.a + a.b) * 0.5f, q = p;
    for (int i = 0; i < 6; ++i) {
        q = ClosestOnBox(b, p);
        p = ClosestOnSegment(a.a, a.b, q);
    }
    // The loop moved p last, so q must be refreshed before the two are compared.
    q = ClosestOnBox(b, p);
    glm::vec3 d = p - q;
    float dist = glm::length(d);
    if (dist > 1e-6f) {
        if (dist >= a.radius) return std::nullopt;
        return ShapeContact{d / dist, a.radius - dist, q};
    }
    // The segment reaches inside the box: leave through the nearest face.
    glm::vec3 local = glm::inverse(b.rotation) * (p - b.center);
    int axis = 0;
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        // The gap is the distance from p to the face on this axis; the smallest marks the shortest
        // way out. With a gap of 0.2 and radius 0.5 the depth is 0.7, enough to clear the whole
        // round shape.
        float gap = b.half[i] - std::abs(local[i]);
        if (gap < best) {
            best = gap;
            axis = i;
        }
    }
    glm::vec3 n = Axis(b.rotation, axis) * (local[axis] < 0 ? -1.0f : 1.0f);
    return ShapeContact{n, best + a.radius, p + n * best};
}

// Separating axis test: two boxes are apart if their projections are disjoint on one of 15 axes,
// namely three face normals of each and nine edge cross products. If none separates them, the axis
// with the least overlap becomes the normal.
std::optional<ShapeContact> BoxBox(const WorldShape& a, const WorldShape& b) {
    glm::vec3 axesA[3] = {Axis(a.rotation, 0), Axis(a.rotation, 1), Axis(a.rotation, 2)};
    glm::vec3 axesB[3] = {Axis(b.rotation, 0), Axis(b.rotation, 1), Axis(b.rotation, 2)};
    glm::vec3 between = a.center - b.center;
    float best = std::numeric_limits<float>::max();
    glm::vec3 bestAxis(0, 1, 0);
    auto test = [&](glm::vec3 axis) {
        float len = glm::length(axis);
        // Parallel edges have a cross product near zero, which names no direction; returning true
        // skips the axis without reporting a separation.
        if (len < 1e-5f) return true;
        axis /= len;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += std::abs(glm::dot(axesA[i], axis)) * a.half[i];
            rb += std::abs(glm::dot(axesB[i], axis)) * b.half[i];
        }
        float s = glm::dot(between, axis);
        // Half sizes of 0.5 with centres 0.8 apart along a shared axis overlap by 0.5 + 0.5 - 0.8
        // = 0.2. Exactly touching boxes give 0 and still count as contact, unlike round shapes.
        float overlap = ra + rb - std::abs(s);
        if (overlap < 0) return false;
        if (overlap < best) {
            best = overlap;
            // Flipping by the sign of s keeps the normal pointing from b to a.
            bestAxis = s < 0 ? -axis : axis;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(axesA[i]) || !test(axesB[i])) return std::nullopt;
    // Face axes are tested first and only a strictly smaller overlap replaces the best, so an
    // exact tie keeps the face normal.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!test(glm::cross(axesA[i], axesB[j]))) return std::nullopt;
    glm::vec3 point = ClosestOnBox(b, ClosestOnBox(a, b.center));
    return ShapeContact{bestAxis, best, point};
}

}  // namespace

WorldShape WorldShape::Sphere(const glm::vec3& c, float r) {
    WorldShape s;
    s.a = s.b = s.center = c;
    s.radius = r;
    return s;
}

WorldShape WorldShape::Capsule(const glm::vec3& a, const glm::vec3& b, float r) {
    WorldShape s;
    s.a = a;
    s.b = b;
    s.center = (a + b) * 0.5f;
    s.radius = r;
    return s;
}

WorldShape WorldShape::Box(const glm::vec3& c, const glm::vec3& half, const glm::quat& rot) {
    WorldShape s;
    s.kind = Kind::Box;
    s.center = c;
    // Negative sizes, as from a mirrored scale, would turn the clamp range in ClosestOnBox inside
    // out.
    s.half = glm::abs(half);
    s.rotation = rot;
    return s;
}

Aabb WorldShape::Bounds() const {
    if (kind == Kind::Round) {
        glm::vec3 r(radius);
        return {glm::min(a, b) - r, glm::max(a, b) + r};
    }
    glm::vec3 ext(0.0f);
    // Each rotated axis adds its absolute reach. A box with half sizes of 1 turned 45° about y
    // reaches about 0.707 + 0.707 = 1.414 along x.
    for (int i = 0; i < 3; ++i) ext += glm::abs(Axis(rotation, i)) * half[i];
    return {center - ext, center + ext};
}

// Lowest projection of the shape onto the axis. The axis must be unit length, because the radius
// is subtracted unscaled.
float WorldShape::MinAlong(const glm::vec3& axis) const {
    if (kind == Kind::Round) return std::min(glm::dot(a, axis), glm::dot(b, axis)) - radius;
    float r = 0;
    for (int i = 0; i < 3; ++i) r += std::abs(glm::dot(Axis(rotation, i), axis)) * half[i];
    return glm::dot(center, axis) - r;
}

float WorldShape::Distance(const glm::vec3& p) const {
    if (kind == Kind::Round) return glm::length(p - ClosestOnSegment(a, b, p)) - radius;
    // Signed distance to each pair of faces, negative within them. With half sizes of 1, local (3,
    // 0, 0) yields 2 outside, and (0.75, 0, 0) yields -0.25 inside.
    glm::vec3 q = glm::abs(glm::inverse(rotation) * (p - center)) - half;
    float outside = glm::length(glm::max(q, glm::vec3(0.0f)));
    float inside = std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    return outside + inside;
}

glm::vec3 WorldShape::NormalAt(const glm::vec3& p) const {
    if (kind == Kind::Round) {
        glm::vec3 d = p - ClosestOnSegment(a, b, p);
        float len = glm::length(d);
        return len > 1e-6f ? d / len : glm::vec3(0, 1, 0);
    }
    glm::vec3 local = glm::inverse(rotation) * (p - center);
    glm::vec3 q = glm::abs(local) - half;
    glm::vec3 n(0.0f);
    if (q.x > 0 || q.y > 0 || q.z > 0) {
        glm::vec3 outside = glm::max(q, glm::vec3(0.0f));
        // Beyond an edge or corner several axes contribute, so the normal leans between faces:
        // excesses of 3 and 4 normalize to 0.6 and 0.8.
        for (int i = 0; i < 3; ++i) n[i] = local[i] < 0 ? -outside[i] : outside[i];
    } else {
        // Inside, the largest q is the least negative one and so belongs to the nearest face.
        int axis = q.x > q.y ? (q.x > q.z ? 0 : 2) : (q.y > q.z ? 1 : 2);
        n[axis] = local[axis] < 0 ? -1.0f : 1.0f;
    }
    return glm::normalize(rotation * n);
}

bool WorldShape::OverlapsAabb(const Aabb& box) const {
    if (kind == Kind::Round) {
        glm::vec3 p = (a + b) * 0.5f, q = p;
        for (int i = 0; i < 4; ++i) {
            q = glm::clamp(p, box.min, box.max);
            p = ClosestOnSegment(a, b, q);
        }
        q = glm::clamp(p, box.min, box.max);
        glm::vec3 d = p - q;
        // Strict comparison: a round shape that merely touches the box does not overlap it.
        return glm::dot(d, d) < radius * radius;
    }
    // The bounds check covers the three world axes, and the loop below adds this box's own three.
    Aabb own = Bounds();
    if (!own.Overlaps(box)) return false;
    glm::vec3 c = (box.min + box.max) * 0.5f, h = (box.max - box.min) * 0.5f;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis = Axis(rotation, i);
        float r = std::abs(axis.x) * h.x + std::abs(axis.y) * h.y + std::abs(axis.z) * h.z;
        if (std::abs(glm::dot(c - center, axis)) > half[i] + r) return false;
    }
    return true;
}

// Radius of the largest sphere that fits inside the shape.
float WorldShape::InnerRadius() const {
    if (kind == Kind::Round) return radius;
    return std::min(half.x, std::min(half.y, half.z));
}

std::optional<ShapeContact> Contact(const WorldShape& a, const WorldShape& b) {
    using K = WorldShape::Kind;
    if (a.kind == K::Round && b.kind == K::Round) return RoundRound(a, b);
    if (a.kind == K::Round) return RoundBox(a, b);
    if (b.kind == K::Round) {
        auto c = RoundBox(b, a);
        if (!c) return c;
        // Seen from the box the direction flips, and the point moves onto the round shape.
        return ShapeContact{-c->normal, c->depth, c->point - c->normal * c->depth};
    }
    return BoxBox(a, b);
}

// Distance along dir to the first touch of a sphere of this radius, or of a bare ray when it is
// zero. Since dir must be unit length for the result to be a distance, callers normalize first. A
// start already touching or overlapping the shape gives no hit.
std::optional<float> Cast(const WorldShape& s, const glm::vec3& origin, const glm::vec3& dir, float radius,
                          float maxDistance) {
    if (s.kind == WorldShape::Kind::Box && radius <= 0) {
        // Exact slab test in the box's own frame.
        glm::quat inv = glm::inverse(s.rotation);
        glm::vec3 o = inv * (origin - s.center), d = inv * dir;
        float tmin = 0, tmax = maxDistance;
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to these faces can't be divided by d[i]; it misses if it starts
            // outside the slab, otherwise this axis sets no limit.
            if (std::abs(d[i]) < 1e-9f) {
                if (o[i] < -s.half[i] || o[i] > s.half[i]) return std::nullopt;
                continue;
            }
            float t1 = (-s.half[i] - o[i]) / d[i], t2 = (s.half[i] - o[i]) / d[i];
            if (t1 > t2) std::swap(t1, t2);
            // The ray is inside the box only while inside all three slabs, so the latest entry and
            // the earliest exit bound the hit.
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return std::nullopt;
        }
        if (tmin <= 0) return std::nullopt;  // starts inside
        return tmin;
    }
    // Sphere tracing: the signed distance never overshoots the surface.
    if (s.Distance(origin) - radius <= 0) return std::nullopt;
    float t = 0;
    for (int i = 0; i < 128; ++i) {
        float d = s.Distance(origin + dir * t) - radius;
        if (d < 1e-4f) return t;
        // From 5 units away, a ray aimed at the centre of a sphere of radius 1 advances 4 and
        // stops there on the next pass.
        t += d;
        if (t > maxDistance) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qs
