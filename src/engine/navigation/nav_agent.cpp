#include "engine/navigation/nav_agent.h"

#include "engine/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {

bool NavAgent::SetDestination(const glm::vec3& destination) {
    if (!std::isfinite(destination.x) || !std::isfinite(destination.y) || !std::isfinite(destination.z)) {
        runtime().log().Warning("NavAgent.SetDestination ignored a non-finite point on {}", gameObject().name());
        return false;
    }
    if (!isActiveAndEnabled()) return false;
    const bool same = _hasDestination && glm::length(destination - _destination) <= SAME_DESTINATION;
    if (same && (_searchQueued || hasPath())) return true;
    _destination = destination;
    _hasDestination = true;
    if (!_searchQueued) {
        _searchQueued = true;
        NavigationSystem::Of(runtime()).Enqueue(*this);
    }
    return true;
}

void NavAgent::ResetPath() {
    _path = {};
    _next = 0;
    _searchQueued = false;
    _hasDestination = false;
    _velocity = glm::vec3(0.0f);
}

// Keeps x and z but takes the height from the floor cell found. Without a floor nothing changes,
// the current path included; on success the path is dropped because it starts from the old place.
bool NavAgent::Warp(const glm::vec3& position) {
    auto cell = NavigationSystem::Of(runtime()).FindFloor(position, height);
    if (!cell) return false;
    transform().SetPosition({position.x, static_cast<float>(cell->y), position.z});
    ResetPath();
    return true;
}

bool NavAgent::isOnNavMesh() const {
    return NavigationSystem::Of(runtime()).FindFloor(transform().position(), height).has_value();
}

float NavAgent::remainingDistance() const {
    // Infinity while no path is known keeps a test such as "remaining < 1" from reporting arrival
    // too early. After the last corner is passed the sum is 0, even if the agent halted
    // stoppingDistance short of it.
    if (_searchQueued || _path.corners.empty()) return std::numeric_limits<float>::infinity();
    float d = 0;
    glm::vec3 at = transform().position();
    for (std::size_t i = _next; i < _path.corners.size(); ++i) {
        d += glm::length(_path.corners[i] - at);
        at = _path.corners[i];
    }
    return d;
}

void NavAgent::AcceptPath(NavPath path, const glm::vec3& searchedFor) {
    _searchQueued = false;
    _path = std::move(path);
    // The first corner is the cell the agent stands in; walk toward the next one.
    _next = _path.corners.size() > 1 ? 1 : 0;
    // The destination moved while the search ran: walk this path until the next one is found.
    if (_hasDestination && glm::length(searchedFor - _destination) > SAME_DESTINATION) {
        _searchQueued = true;
        NavigationSystem::Of(runtime()).Enqueue(*this);
    }
}

bool NavAgent::PathCrosses(const glm::ivec3& min, const glm::ivec3& max) const {
    if (!hasPath()) return false;
    glm::vec3 from = transform().position();
    for (std::size_t i = _next; i < _path.corners.size(); ++i) {
        const glm::vec3 to = _path.corners[i];
        // The cells the body sweeps along this leg, one cell to each side for a wall beside it.
        const glm::ivec3 lo = PhysicsWorld::CellOf(glm::min(from, to)) - glm::ivec3(1, 1, 1);
        const glm::ivec3 hi = PhysicsWorld::CellOf(glm::max(from, to)) + glm::ivec3(1, height, 1);
        if (min.x <= hi.x && max.x >= lo.x && min.y <= hi.y && max.y >= lo.y && min.z <= hi.z && max.z >= lo.z) return true;
        from = to;
    }
    return false;
}

void NavAgent::Update() {
    // Cleared first so that each early return below reports an agent standing still.
    _velocity = glm::vec3(0.0f);
    if (isStopped || !hasPath()) return;
    float dt = static_cast<float>(runtime().clock().deltaTime());
    if (dt <= 0) return;
    Transform& t = transform();
    glm::vec3 pos = t.position();
    if (Blocked(pos)) {
        // The world changed under the path (a block was placed): find a new way.
        double now = runtime().clock().time();
        // Limits how often a blocked agent searches again; until the delay has passed it waits in
        // place.
        if (now - _lastRepath >= REPATH_DELAY) {
            _lastRepath = now;
            glm::vec3 goal = _destination;
            // Clears `_searchQueued`, so that SetDestination does queue a new search.
            ResetPath();
            SetDestination(goal);
        }
        return;
    }
    // The distance to cover this frame, which may span several corners: at speed 4 and dt 0.1 it
    // is 0.4, so a corner 0.3 away leaves 0.1 for the next stretch.
    float budget = speed * dt;
    glm::vec3 moved(0.0f);
    while (budget > 0 && _next < _path.corners.size()) {
        bool last = _next + 1 == _path.corners.size();
        glm::vec3 target = _path.corners[_next];
        glm::vec3 flat(target.x - pos.x, 0, target.z - pos.z);
        float dist = glm::length(flat);
        float stopAt = last ? stoppingDistance : 0.0f;
        if (dist <= stopAt + 1e-4f) {
            pos.y = target.y;
            ++_next;
            continue;
        }
        float step = std::min(budget, dist - stopAt);
        glm::vec3 dir = flat / dist;
        float startY = pos.y;
        // `dir` is horizontal; height is handled separately. With a corner 2 ahead and 1 up, a
        // step of 0.5 raises the agent by 0.25.
        pos += dir * step;
        // Climb or descend in proportion to the way covered toward the corner.
        pos.y = startY + (target.y - startY) * (step / dist);
        moved += dir * step;
        budget -= step;
        if (step >= dist - stopAt - 1e-4f) {
            pos.y = target.y;
            ++_next;
        }
    }
    t.SetPosition(pos);
    // Built from the distance really covered, so it drops below `speed` on the arrival frame, and
    // it has no vertical part.
    _velocity = moved / dt;
    if (updateRotation && glm::length(moved) > 1e-5f) {
        // With x as the first argument, yaw 0 faces +z and 90 faces +x.
        float want = glm::degrees(std::atan2(moved.x, moved.z));
        float have = t.eulerAngles().y;
        // Picks the shorter way round: from 170 to -170 the raw difference is -340, which becomes
        // 20.
        float diff = std::remainder(want - have, 360.0f);
        float turn = std::clamp(diff, -angularSpeed * dt, angularSpeed * dt);
        t.SetRotation(glm::angleAxis(glm::radians(have + turn), glm::vec3(0, 1, 0)));
    }
}

bool NavAgent::Blocked(const glm::vec3& pos) const {
    if (_next >= _path.corners.size()) return false;
    glm::vec3 to = _path.corners[_next] - pos;
    to.y = 0;
    float len = glm::length(to);
    if (len < 1e-4f) return false;
    // Looks at most 0.6 ahead and not past the corner, since the path may turn there.
    glm::vec3 ahead = pos + to / len * std::min(len, 0.6f);
    const IVoxelSolids* v = NavigationSystem::Of(runtime()).voxels();
    if (!v) return false;
    // Feet and head cells just ahead, at the level of the higher end of the segment.
    float level = std::max(pos.y, _path.corners[_next].y);
    // Using the higher end means a climb from 4 to 5 tests cells from 5 up, not the block being
    // stepped onto. The 0.1 lifts a height of 4.98 into cell 5, and floor keeps negative
    // coordinates right, where a plain cast would turn -0.5 into 0.
    glm::ivec3 c(static_cast<int>(std::floor(ahead.x)), static_cast<int>(std::floor(level + 0.1f)),
                 static_cast<int>(std::floor(ahead.z)));
    for (int i = 0; i < height; ++i)
        if (v->IsSolid(c.x, c.y + i, c.z)) return true;
    return false;
}

void NavAgent::OnEnable() {
    NavigationSystem::Of(runtime()).Register(*this);
}

void NavAgent::OnDisable() {
    ResetPath();
    NavigationSystem::Of(runtime()).Unregister(*this);
}

}  // namespace qs
