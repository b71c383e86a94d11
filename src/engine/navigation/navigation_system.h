// Paths over the voxel world for one runtime. A walkable cell is an open cell with a solid cell
// below it, room for the body above it, in a chunk the world marks navigable. Paths are found by
// A* with steps up of one voxel and limited drops. Agents queue their searches, and the system
// runs them at the start of each frame under one budget of expanded cells that all agents share:
// a search that does not fit is carried on in the next frame, so no frame spends more than the
// budget on navigation however many agents ask at once. When the world's cells change, agents
// whose path crosses the change look for a new one (under the same budget). One instance per
// runtime: `NavigationSystem::Of(runtime)`. It reads the same world geometry as the physics world.
#pragma once

#include "engine/object.h"
#include "engine/physics/voxel_solids.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <memory>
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

// What the agents' searches have cost so far (for benchmarks and the debug readout).
struct NavigationStats {
    std::uint64_t searchesFinished = 0;  // paths handed to agents, whatever their status
    std::uint64_t cellsExpanded = 0;
    std::uint64_t repaths = 0;            // searches asked for because the world changed under a path
    double lastFrameSeconds = 0;          // wall-clock time of the last frame's searches
    double longestFrameSeconds = 0;
    int lastFrameCells = 0;               // cells expanded in the last frame, at most the budget
};

class NavigationSystem {
public:
    NavigationSystem();
    ~NavigationSystem();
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

    // The cells from `min` to `max` (inclusive) may have changed: paths through them are searched
    // again from the next frame on. The world calls it for every edit.
    void CellsChanged(const glm::ivec3& min, const glm::ivec3& max);

    // Agents.
    void Enqueue(NavAgent& agent);
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    // Searches waiting, the one carried over from the last frame included.
    std::size_t pendingSearches() const { return _queue.size() + (_active ? 1 : 0); }
    const NavigationStats& stats() const { return _stats; }
    void ResetStats() { _stats = {}; }

private:
    struct Search;  // one A* run that can be carried on over frames
    struct Box {
        glm::ivec3 min, max;
    };
    void Attach(Runtime& runtime);
    void RunFrame();
    void RunQueue(int& budget);
    void RepathThroughChanges();
    std::unique_ptr<Search> StartSearch(const glm::vec3& from, const glm::vec3& to, int height, NavPath& path) const;
    NavPath Finish(Search& search, NavPath path, const glm::vec3& to) const;
    static std::vector<glm::vec3> Corners(const std::vector<glm::ivec3>& cells);

    Runtime* _runtime = nullptr;
    const PhysicsWorld* _physics = nullptr;
    std::deque<Handle<NavAgent>> _queue;
    std::vector<Handle<NavAgent>> _agents;  // every enabled agent, for repaths after edits
    std::vector<Box> _changed;              // edits since the last frame
    struct Active {
        Handle<NavAgent> agent;
        std::unique_ptr<Search> search;
        NavPath path;
        glm::vec3 destination{0.0f};
    };
    std::unique_ptr<Active> _active;  // the search the last frame's budget did not finish
    NavigationStats _stats;
};

}  // namespace qs
