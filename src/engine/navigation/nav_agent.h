// A walker on navigation paths: give it a destination and it finds a path (queued, under the
// navigation system's per-frame budget) and walks it at `speed`, turning at `angularSpeed`.
// Switched off (SetEnabled(false)) it stands still and forgets its path.
#pragma once

#include "engine/component.h"
#include "engine/navigation/navigation_system.h"

#include <glm/vec3.hpp>

#include <vector>

namespace qs {

class NavAgent : public Component {
public:
    float speed = 3.5f;           // units per second
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0;   // units from the destination where it stops
    int height = 2;               // voxels of room the body needs
    bool updateRotation = true;   // turn the object toward where it walks
    bool isStopped = false;       // keeps the path but does not walk it

    static constexpr float SAME_DESTINATION = 0.25f;  // units: a destination this close keeps the path

    // False when the agent is switched off or the destination is not a finite point. Asking again
    // for (nearly) the destination it walks to or searches for costs no new search.
    bool SetDestination(const glm::vec3& destination);
    const glm::vec3& destination() const { return _destination; }
    void ResetPath();
    // Moves the agent onto walkable ground at `position`; false (and no move) when there is none.
    bool Warp(const glm::vec3& position);

    // Stands on walkable ground of a navigable chunk.
    bool isOnNavMesh() const;
    bool pathPending() const { return _searchQueued; }
    bool hasPath() const { return !_path.corners.empty() && _next < _path.corners.size(); }
    NavPathStatus pathStatus() const { return _path.status; }
    // Along the path that is left; infinity while a search is pending or without a path.
    float remainingDistance() const;
    const std::vector<glm::vec3>& pathCorners() const { return _path.corners; }
    const glm::vec3& velocity() const { return _velocity; }

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    static constexpr double REPATH_DELAY = 0.5;  // seconds between searches forced by world edits
    // `searchedFor`: the destination the search was started with; a newer one is searched next.
    void AcceptPath(NavPath path, const glm::vec3& searchedFor);
    bool Blocked(const glm::vec3& position) const;
    // What is left of the path passes through (or right beside) the cells from `min` to `max`.
    bool PathCrosses(const glm::ivec3& min, const glm::ivec3& max) const;

    glm::vec3 _destination{0.0f};
    bool _searchQueued = false;
    bool _hasDestination = false;
    NavPath _path;
    std::size_t _next = 0;
    glm::vec3 _velocity{0.0f};
    double _lastRepath = -1e9;
};

}  // namespace qs
