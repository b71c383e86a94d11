// Paths over the voxel world for one runtime. A walkable cell is an open cell with a solid cell
// below it, room for the body above it, in a chunk the world marks navigable. Paths are found by
// A* with steps up of one voxel and limited drops; agents queue their searches and the system
// runs them under a per-frame budget at the start of each frame. One instance per runtime:
// `NavigationSystem::Of(runtime)`. It reads the same world geometry as the physics world.
#pragma once

#include "engine/object.h"
#include "engine/physics/voxel_solids.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace qs {

class NavAgent;
class PhysicsWorld;
class Runtime;

struct NavigationSettings {
    int maxDrop = 3;                  // highest ledge (voxels) walked down without a jump
    int maxStepUp = 1;                // highest ledge (voxels) climbed
    int maxNodes = 16000;             // cells one search may expand before it settles for a partial path
    int nodesPerFrame = 8000;         // budget of expanded cells per frame over all queued searches
    int floorSearch = 3;              // voxels up and down in which a position finds its floor
};

enum class NavPathStatus : std::uint8_t {
    Complete,  // reaches the destination
    Partial,   // the destination cannot be reached; the path ends as close as it gets
    Invalid,   // no path at all (the start is not on walkable ground)
};

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<glm::vec3> corners;  // feet positions, start first
    int expanded = 0;                // cells the search looked at
};

class NavigationSystem {
public:
    NavigationSystem() = default;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    static NavigationSystem& Of(Runtime& runtime);

    NavigationSettings settings;

    const IVoxelSolids* voxels() const;
    // A body `height` voxels tall can stand in `cell` (feet in it).
    bool IsWalkable(const glm::ivec3& cell, int height) const;
    // The walkable cell whose floor is nearest under or around `position`.
    std::optional<glm::ivec3> FindFloor(const glm::vec3& position, int height) const;
    // Nearest walkable position within `maxDistance` (units) of `position`.
    std::optional<glm::vec3> SamplePosition(const glm::vec3& position, float maxDistance, int height = 2) const;

    // A synchronous search (for tools and tests; agents queue theirs).
    NavPath FindPath(const glm::vec3& from, const glm::vec3& to, int height = 2) const;

    // Agents.
    void Enqueue(NavAgent& agent);
    std::size_t pendingSearches() const { return _queue.size(); }

private:
    void Attach(Runtime& runtime);
    void RunQueue();
    static std::vector<glm::vec3> Corners(const std::vector<glm::ivec3>& cells);

    Runtime* _runtime = nullptr;
    const PhysicsWorld* _physics = nullptr;
    std::deque<Handle<NavAgent>> _queue;
};

}  // namespace qs
