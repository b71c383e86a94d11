#include "engine/navigation/navigation_system.h"

#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace qs {
namespace {

std::uint64_t Key(const glm::ivec3& c) {
    return ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) & 0x1FFFFF) << 42) |
           ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.y)) & 0x1FFFFF) << 21) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.z)) & 0x1FFFFF);
}

// Open-addressing map from cell to node index: a search touches thousands of cells and the
// standard map's allocations would dominate.
class CellIndex {
public:
    explicit CellIndex(std::size_t expected) {
        std::size_t cap = 64;
        while (cap < expected * 2) cap <<= 1;
        _keys.assign(cap, EMPTY);
        _values.resize(cap);
    }
    int* Find(std::uint64_t key) {
        for (std::size_t i = Hash(key);; i = (i + 1) & (_keys.size() - 1)) {
            if (_keys[i] == key) return &_values[i];
            if (_keys[i] == EMPTY) return nullptr;
        }
    }
    void Insert(std::uint64_t key, int value) {
        if ((_count + 1) * 2 > _keys.size()) Grow();
        for (std::size_t i = Hash(key);; i = (i + 1) & (_keys.size() - 1)) {
            if (_keys[i] == EMPTY) {
                _keys[i] = key;
                _values[i] = value;
                ++_count;
                return;
            }
        }
    }

private:
    static constexpr std::uint64_t EMPTY = ~0ull;
    std::size_t Hash(std::uint64_t k) const {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return static_cast<std::size_t>(k) & (_keys.size() - 1);
    }
    void Grow() {
        std::vector<std::uint64_t> keys;
        std::vector<int> values;
        keys.swap(_keys);
        values.swap(_values);
        _keys.assign(keys.size() * 2, EMPTY);
        _values.resize(keys.size() * 2);
        _count = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != EMPTY) Insert(keys[i], values[i]);
    }
    std::vector<std::uint64_t> _keys;
    std::vector<int> _values;
    std::size_t _count = 0;
};

float Octile(const glm::ivec3& a, const glm::ivec3& b) {
    float dx = static_cast<float>(std::abs(a.x - b.x)), dz = static_cast<float>(std::abs(a.z - b.z));
    return std::max(dx, dz) + 0.41421356f * std::min(dx, dz);
}

glm::vec3 Feet(const glm::ivec3& c) { return {c.x + 0.5f, static_cast<float>(c.y), c.z + 0.5f}; }

// A body `height` voxels tall can stand in `c`: a solid floor below, room above, navigable.
bool Walkable(const IVoxelSolids* v, const glm::ivec3& c, int height) {
    if (!v || !v->IsSolid(c.x, c.y - 1, c.z)) return false;
    for (int i = 0; i < std::max(1, height); ++i)
        if (v->IsSolid(c.x, c.y + i, c.z)) return false;
    return v->IsNavigable(c.x, c.y, c.z);
}

// One A* run: the cells reached so far with their cost and parent, the open heap ordered by cost
// plus the octile estimate to the goal, and the body the cells must fit. Local to this file, so the
// compiler folds its steps back into one loop as tight as a single function.
struct PathSearch {
    struct Node {
        glm::ivec3 cell;
        float g;
        int parent;
        bool closed;
    };
    using Item = std::pair<float, int>;

    PathSearch(const IVoxelSolids* world, const NavigationSettings& limits, const glm::ivec3& start,
               const glm::ivec3& goalCell, int bodyHeight)
        : voxels(world), settings(limits), goal(goalCell), height(bodyHeight), index(1024) {
        nodes.reserve(1024);
        nodes.push_back({start, 0, -1, false});
        index.Insert(Key(start), 0);
        heap.push({Octile(start, goal), 0});
    }

    // Expands the cheapest open cell until the goal is closed or the node budget is spent, counting
    // the cells in `path.expanded` and telling in `path.status` whether the goal was reached.
    // Returns the node the path ends at: the goal's, else the closed node that came closest to it.
    int Run(NavPath& path) {
        int found = -1, nearest = 0;
        const glm::ivec3 start = nodes[0].cell;
        float nearestH = Octile(start, goal) + static_cast<float>(std::abs(start.y - goal.y));
        while (!heap.empty()) {
            auto [f, id] = heap.top();
            heap.pop();
            if (nodes[id].closed) continue;
            nodes[id].closed = true;
            if (++path.expanded > settings.maxNodes) break;
            glm::ivec3 c = nodes[id].cell;
            if (c == goal) {
                found = id;
                break;
            }
            float h = Octile(c, goal) + static_cast<float>(std::abs(c.y - goal.y));
            if (h < nearestH) {
                nearestH = h;
                nearest = id;
            }
            ExpandNeighbours(id);
        }
        path.status = found >= 0 ? NavPathStatus::Complete : NavPathStatus::Partial;
        return found >= 0 ? found : nearest;
    }

    // The cells a body can move to from node `id`: the eight level neighbours (diagonals only past
    // open corners), else a step up onto a ledge, else a drop down from an open edge.
    void ExpandNeighbours(int id) {
        static const int DIRS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        // Copies the compiler can keep in registers across the calls that change the search.
        const IVoxelSolids* v = voxels;
        const int tall = height;
        const glm::ivec3 c = nodes[id].cell;
        bool headroom = !v->IsSolid(c.x, c.y + tall, c.z);
        for (int d = 0; d < 8; ++d) {
            int dx = DIRS[d][0], dz = DIRS[d][1];
            glm::ivec3 side(c.x + dx, c.y, c.z + dz);
            if (d >= 4) {
                // Diagonals only on the level and only past open corners.
                if (!Open(v, {c.x + dx, c.y, c.z}, tall) || !Open(v, {c.x, c.y, c.z + dz}, tall)) continue;
                if (Walkable(v, side, tall)) Relax(id, side, 1.41421356f);
                continue;
            }
            if (Walkable(v, side, tall)) {
                Relax(id, side, 1.0f);
                continue;
            }
            if (headroom && StepUp(id, c, side)) continue;
            if (Open(v, side, tall)) DropDown(id, side);
        }
    }

    // Climbs from `c` onto the first walkable cell above `side` within the step height, as long as
    // nothing solid is over the body on the way up; whether it found one.
    bool StepUp(int id, const glm::ivec3& c, const glm::ivec3& side) {
        for (int up = 1; up <= settings.maxStepUp; ++up) {
            glm::ivec3 n = side + glm::ivec3(0, up, 0);
            if (voxels->IsSolid(c.x, c.y + height + up - 1, c.z)) return false;
            if (Walkable(voxels, n, height)) {
                Relax(id, n, 1.0f + 0.5f * static_cast<float>(up));
                return true;
            }
        }
        return false;
    }

    // Walks off the edge into `side` and lands on the first walkable cell below it within the drop
    // height, unless something solid is in the way first.
    void DropDown(int id, const glm::ivec3& side) {
        for (int down = 1; down <= settings.maxDrop; ++down) {
            glm::ivec3 n = side - glm::ivec3(0, down, 0);
            if (Walkable(voxels, n, height)) {
                Relax(id, n, 1.0f + 0.2f * static_cast<float>(down));
                return;
            }
            if (voxels->IsSolid(n.x, n.y, n.z)) return;
        }
    }

    // No solid cell where a body `tall` voxels high would stand in `c`, floor or not. Static, so the
    // loop keeps its bounds in registers across the world's virtual calls.
    static bool Open(const IVoxelSolids* v, const glm::ivec3& c, int tall) {
        for (int i = 0; i < tall; ++i)
            if (v->IsSolid(c.x, c.y + i, c.z)) return false;
        return true;
    }

    // `cell` reached from node `from` at `cost`: opened, or reopened when cheaper than before.
    void Relax(int from, const glm::ivec3& cell, float cost) {
        float g = nodes[from].g + cost;
        int* slot = index.Find(Key(cell));
        if (slot) {
            Node& n = nodes[*slot];
            if (n.closed || g >= n.g) return;
            n.g = g;
            n.parent = from;
            heap.push({g + Octile(cell, goal), *slot});
            return;
        }
        int id = static_cast<int>(nodes.size());
        nodes.push_back({cell, g, from, false});
        index.Insert(Key(cell), id);
        heap.push({g + Octile(cell, goal), id});
    }

    // The cells from the start to node `end`.
    std::vector<glm::ivec3> CellsTo(int end) const {
        std::vector<glm::ivec3> cells;
        for (int i = end; i >= 0; i = nodes[i].parent) cells.push_back(nodes[i].cell);
        std::reverse(cells.begin(), cells.end());
        return cells;
    }

    const IVoxelSolids* voxels;
    const NavigationSettings& settings;
    glm::ivec3 goal;
    int height;
    std::vector<Node> nodes;
    CellIndex index;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
};

}  // namespace

NavigationSystem& NavigationSystem::Of(Runtime& runtime) {
    auto& nav = runtime.Static<NavigationSystem>();
    if (!nav._runtime) nav.Attach(runtime);
    return nav;
}

void NavigationSystem::Attach(Runtime& runtime) {
    _runtime = &runtime;
    _physics = &PhysicsWorld::Of(runtime);
    // Searches run before the frame's updates, so agents move on fresh paths.
    runtime.AddHook(FrameStage::InputUpdate, [this] { RunQueue(); });
}

const IVoxelSolids* NavigationSystem::voxels() const {
    return _physics ? _physics->voxels() : nullptr;
}

bool NavigationSystem::IsWalkable(const glm::ivec3& c, int height) const { return Walkable(voxels(), c, height); }

std::optional<glm::ivec3> NavigationSystem::FindFloor(const glm::vec3& p, int height) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
    glm::ivec3 c = PhysicsWorld::CellOf(p + glm::vec3(0, 0.1f, 0));
    if (IsWalkable(c, height)) return c;
    for (int d = 1; d <= settings.floorSearch; ++d) {
        if (IsWalkable(c - glm::ivec3(0, d, 0), height)) return c - glm::ivec3(0, d, 0);
        if (IsWalkable(c + glm::ivec3(0, d, 0), height)) return c + glm::ivec3(0, d, 0);
    }
    return std::nullopt;
}

std::optional<glm::vec3> NavigationSystem::SamplePosition(const glm::vec3& p, float maxDistance, int height) const {
    if (auto c = FindFloor(p, height)) return Feet(*c);
    int r = static_cast<int>(std::ceil(std::min(maxDistance, 16.0f)));
    std::optional<glm::vec3> best;
    float bestD = maxDistance;
    glm::ivec3 c = PhysicsWorld::CellOf(p);
    for (int dz = -r; dz <= r; ++dz)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                glm::ivec3 n = c + glm::ivec3(dx, dy, dz);
                float d = glm::length(Feet(n) - p);
                if (d <= bestD && IsWalkable(n, height)) {
                    bestD = d;
                    best = Feet(n);
                }
            }
    return best;
}

NavPath NavigationSystem::FindPath(const glm::vec3& from, const glm::vec3& to, int height) const {
    NavPath path;
    const IVoxelSolids* v = voxels();
    if (!v) return path;
    auto start = FindFloor(from, height);
    if (!start) return path;
    glm::ivec3 goal = FindFloor(to, height).value_or(PhysicsWorld::CellOf(to));
    PathSearch search(v, settings, *start, goal, height);
    int end = search.Run(path);
    path.corners = Corners(search.CellsTo(end));
    if (path.status == NavPathStatus::Complete && !path.corners.empty()) {
        // End at the asked point itself when it lies in the goal cell.
        glm::vec3 exact(to.x, path.corners.back().y, to.z);
        if (PhysicsWorld::CellOf(exact + glm::vec3(0, 0.1f, 0)) == goal) path.corners.back() = exact;
    }
    return path;
}

// Keeps the cells where the direction or the level changes, as feet positions.
std::vector<glm::vec3> NavigationSystem::Corners(const std::vector<glm::ivec3>& cells) {
    std::vector<glm::vec3> corners;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0 && i + 1 < cells.size()) {
            glm::ivec3 d1 = cells[i] - cells[i - 1], d2 = cells[i + 1] - cells[i];
            if (d1 == d2) continue;
        }
        corners.push_back(Feet(cells[i]));
    }
    return corners;
}

void NavigationSystem::Enqueue(NavAgent& agent) { _queue.emplace_back(&agent); }

void NavigationSystem::RunQueue() {
    int budget = settings.nodesPerFrame;
    while (!_queue.empty() && budget > 0) {
        NavAgent* agent = _queue.front().Get();
        _queue.pop_front();
        if (!agent || !agent->_searchQueued) continue;
        agent->_searchQueued = false;
        NavPath path = FindPath(agent->transform().position(), agent->_destination, agent->height);
        budget -= std::max(1, path.expanded);
        agent->AcceptPath(std::move(path));
    }
}

}  // namespace qs
