/*
 * Moves an upright box through the physics world's blockers and slides it along whatever stops it.
 * Move cuts the motion into pieces and sweeps each one axis at a time, vertical first, through
 * Sweep, which shifts the box and adds contact flags. A piece stopped sideways is retried from
 * step height. The transform is written once at the end, and the grounded state stored with it
 * lets the next call step up from its first piece.
 */
#include "engine/physics/character_controller.h"

#include "engine/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qs {

WorldShape CharacterController::Shape() const {
    glm::vec3 c = transform().position() + center;
    // Capped at half the height so the capsule's segment cannot turn over: 1.8 high with radius
    // 0.4 puts the ends 0.5 from the centre.
    float r = std::min(radius, height * 0.5f);
    glm::vec3 half(0.0f, height * 0.5f - r, 0.0f);
    return WorldShape::Capsule(c - half, c + half, r);
}

Aabb CharacterController::Box() const {
    glm::vec3 c = transform().position() + center;
    glm::vec3 half(radius, height * 0.5f, radius);
    return {c - half, c + half};
}

// Moves `box` along one axis as far as the blockers let it; returns the distance moved.
float CharacterController::Sweep(Aabb& box, int axis, float amount, std::uint8_t& flags) {
    if (amount == 0) return 0;
    Aabb region = box;
    if (amount > 0)
        region.max[axis] += amount + skinWidth;
    else
        region.min[axis] += amount - skinWidth;
    // Shrink the other axes a hair so boxes merely touching side by side do not block.
    for (int i = 0; i < 3; ++i)
        if (i != axis) region.min[i] += 1e-4f, region.max[i] -= 1e-4f;
    thread_local std::vector<Aabb> blockers;
    blockers.clear();
    PhysicsWorld::Of(runtime()).CollectBlockers(region, this, blockers);
    // Blockers can only shorten this toward zero, never reverse it. With a gap of 0.3, a skin of
    // 0.01 and an amount of 0.5, 0.29 is left.
    float allowed = amount;
    for (const Aabb& b : blockers) {
        bool overlapsOthers = true;
        for (int i = 0; i < 3; ++i)
            if (i != axis && (b.max[i] <= region.min[i] || b.min[i] >= region.max[i])) overlapsOthers = false;
        if (!overlapsOthers) continue;
        if (amount > 0) {
            if (b.min[axis] < box.max[axis] - 1e-4f) continue;  // already overlapping: let it out
            allowed = std::min(allowed, std::max(0.0f, b.min[axis] - box.max[axis] - skinWidth));
        } else {
            if (b.max[axis] > box.min[axis] + 1e-4f) continue;
            allowed = std::max(allowed, std::min(0.0f, b.max[axis] - box.min[axis] + skinWidth));
        }
    }
    if (allowed != amount) {
        if (axis == 1) flags |= amount < 0 ? COLLIDED_BELOW : COLLIDED_ABOVE;
        else flags |= COLLIDED_SIDES;
    }
    box.min[axis] += allowed;
    box.max[axis] += allowed;
    return allowed;
}

std::uint8_t CharacterController::Move(const glm::vec3& motion) {
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
        runtime().log().Warning("CharacterController.Move ignored a non-finite motion on {}", gameObject().name());
        return COLLIDED_NONE;
    }
    if (!isActiveAndEnabled()) return COLLIDED_NONE;
    Aabb start = Box();
    std::uint8_t flags = COLLIDED_NONE;
    Aabb box = start;
    // Long moves go in pieces no longer than the body is thin, so nothing is skipped.
    float longest = std::max(std::abs(motion.x), std::max(std::abs(motion.y), std::abs(motion.z)));
    // A motion of 1.0 with radius 0.4 makes 3 pieces; no motion still makes one, so the division
    // below is defined.
    int pieces = std::clamp(static_cast<int>(std::ceil(longest / std::max(0.1f, radius))), 1, 64);
    glm::vec3 piece = motion / static_cast<float>(pieces);
    bool grounded = _grounded;
    for (int p = 0; p < pieces; ++p) {
        std::uint8_t pf = COLLIDED_NONE;
        Aabb before = box;
        Sweep(box, 1, piece.y, pf);
        Aabb afterY = box;
        float mx = Sweep(box, 0, piece.x, pf);
        float mz = Sweep(box, 2, piece.z, pf);
        bool blocked = (std::abs(mx - piece.x) > 1e-5f || std::abs(mz - piece.z) > 1e-5f);
        // Standing from the piece before, or landing in this one, permits a step; a body in
        // mid-air gets none.
        bool supported = grounded || (pf & COLLIDED_BELOW);
        if (blocked && supported && stepOffset > 0 && piece.y <= 0) {
            // Try the same step from a ledge's height, then settle back down on top of it.
            Aabb up = before;
            std::uint8_t sf = COLLIDED_NONE;
            // A low ceiling can make the rise shorter than stepOffset, so the way down uses the
            // measured rise plus the piece's own fall.
            float rise = Sweep(up, 1, stepOffset, sf);
            float ux = Sweep(up, 0, piece.x, sf);
            float uz = Sweep(up, 2, piece.z, sf);
            Sweep(up, 1, -rise + std::min(0.0f, piece.y), sf);
            float gained = glm::length(glm::vec2(ux, uz)), had = glm::length(glm::vec2(mx, mz));
            // The raised try must get further sideways and also land; otherwise the plain slide
            // stands and the flags in sf are dropped.
            if (gained > had + 1e-4f && (sf & COLLIDED_BELOW)) {
                box = up;
                // The ledge was climbed, so its side contact is cleared, and set again if the
                // raised path was cut short too.
                pf = static_cast<std::uint8_t>((pf & ~COLLIDED_SIDES) | COLLIDED_BELOW);
                if (std::abs(ux - piece.x) > 1e-5f || std::abs(uz - piece.z) > 1e-5f) pf |= COLLIDED_SIDES;
            }
        }
        (void)afterY;
        flags |= pf;
        grounded = (pf & COLLIDED_BELOW) != 0;
    }
    // Standing still on the ground: probe a hair down so the grounded flag stays true.
    if (!(flags & COLLIDED_BELOW) && motion.y <= 0) {
        // Sweeps a copy, so the body does not sink. Twice the skin reaches ground that lies one
        // skin width below the feet.
        Aabb probe = box;
        std::uint8_t pf = COLLIDED_NONE;
        Sweep(probe, 1, -2 * skinWidth, pf);
        if (pf & COLLIDED_BELOW) flags |= COLLIDED_BELOW;
    }
    glm::vec3 delta = box.min - start.min;
    transform().SetPosition(transform().position() + delta);
    double dt = runtime().clock().deltaTime();
    // Uses the distance really covered, so a blocked body reports less than was asked; a zero
    // frame time gives zero.
    _velocity = dt > 0 ? delta / static_cast<float>(dt) : glm::vec3(0.0f);
    _flags = flags;
    _grounded = (flags & COLLIDED_BELOW) != 0;
    return flags;
}

}  // namespace qs
