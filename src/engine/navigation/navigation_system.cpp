#include "engine/navigation/navigation_system.h"

#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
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

}  // namespace

// One A* run: the cells reached so far with their cost and parent, the open heap ordered by cost
// plus the octile estimate to the goal, and the body the cells must fit. It can stop when a
// frame's budget is spent and go on in the next frame where it left off.
struct NavigationSystem::Search {
    struct Node {
        glm::ivec3 cell;
        float g;
        int parent;
        bool closed;
    };
    using Item = std::pair<float, int>;

    Search(const IVoxelSolids* world, const NavigationSettings& limits, const glm::ivec3& start, const glm::ivec3& goalCell,
           int bodyHeight)
        : voxels(world), settings(limits), goal(goalCell), height(bodyHeight), index(1024), lo(start), hi(start) {
        nodes.reserve(1024);
        nodes.push_back({start, 0, -1, false});
        index.Insert(Key(start), 0);
        heap.push({Octile(start, goal), 0});
        nearestH = Octile(start, goal) + static_cast<float>(std::abs(start.y - goal.y));
    }

    // Expands the cheapest open cells until the goal is closed, the search's own limit is spent or
    // `budget` cells have been expanded in this call (which it lowers by what it used). True when
    // the search is over: `path.status` then tells whether the goal was reached, and End() is the
    // node the path ends at (the goal's, else the closed node that came closest to it).
    bool Run(NavPath& path, int& budget) {
        while (!heap.empty()) {
            if (budget <= 0) return false;
            auto [f, id] = heap.top();
            heap.pop();
            if (nodes[id].closed) continue;
            nodes[id].closed = true;
            --budget;
            if (++path.expanded > settings.maxNodes) break;
            glm::ivec3 c = nodes[id].cell;
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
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
        return true;
    }
    int End() const { return found >= 0 ? found : nearest; }
    // The search has looked at cells inside the box (grown by one so that a wall beside the way counts).
    bool Touches(const glm::ivec3& min, const glm::ivec3& max) const {
        return min.x <= hi.x + 1 && max.x >= lo.x - 1 && min.y <= hi.y + height && max.y >= lo.y - 1 && min.z <= hi.z + 1 &&
               max.z >= lo.z - 1;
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
    int found = -1, nearest = 0;
    float nearestH = 0;
    glm::ivec3 lo, hi;  // bounds of the cells expanded so far
};

NavigationSystem::NavigationSystem() = default;
NavigationSystem::~NavigationSystem() = default;

NavigationSystem& NavigationSystem::Of(Runtime& runtime) {
    auto& nav = runtime.Static<NavigationSystem>();
    if (!nav._runtime) nav.Attach(runtime);
    return nav;
}

void NavigationSystem::Attach(Runtime& runtime) {
    _runtime = &runtime;
    _physics = &PhysicsWorld::Of(runtime);
    // Searches run before the frame's updates, so agents move on fresh paths.
    runtime.AddHook(FrameStage::InputUpdate, [this] { RunFrame(); });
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

std::unique_ptr<NavigationSystem::Search> NavigationSystem::StartSearch(const glm::vec3& from, const glm::vec3& to, int height,
                                                                        NavPath& path) const {
    path = {};
    const IVoxelSolids* v = voxels();
    if (!v) return nullptr;
    auto start = FindFloor(from, height);
    if (!start) return nullptr;
    glm::ivec3 goal = FindFloor(to, height).value_or(PhysicsWorld::CellOf(to));
    return std::make_unique<Search>(v, settings, *start, goal, height);
}

NavPath NavigationSystem::Finish(Search& search, NavPath path, const glm::vec3& to) const {
    path.corners = Corners(search.CellsTo(search.End()));
    if (path.status == NavPathStatus::Complete && !path.corners.empty()) {
        // End at the asked point itself when it lies in the goal cell.
        glm::vec3 exact(to.x, path.corners.back().y, to.z);
        if (PhysicsWorld::CellOf(exact + glm::vec3(0, 0.1f, 0)) == search.goal) path.corners.back() = exact;
    }
    return path;
}

NavPath NavigationSystem::FindPath(const glm::vec3& from, const glm::vec3& to, int height) const {
    NavPath path;
    std::unique_ptr<Search> search = StartSearch(from, to, height, path);
    if (!search) return path;
    int unlimited = std::numeric_limits<int>::max();
    search->Run(path, unlimited);
    return Finish(*search, std::move(path), to);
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

void NavigationSystem::CellsChanged(const glm::ivec3& min, const glm::ivec3& max) {
    // Without agents nobody walks a path: a client or a tool keeps no list.
    if (_agents.empty()) return;
    _changed.push_back({glm::min(min, max), glm::max(min, max)});
}

void NavigationSystem::Enqueue(NavAgent& agent) { _queue.emplace_back(&agent); }

void NavigationSystem::Register(NavAgent& agent) {
    for (const auto& h : _agents)
        if (h.Get() == &agent) return;
    _agents.emplace_back(&agent);
}

void NavigationSystem::Unregister(NavAgent& agent) {
    std::erase_if(_agents, [&](const Handle<NavAgent>& h) { return !h || h.Get() == &agent; });
}

void NavigationSystem::RunFrame() {
    const auto started = std::chrono::steady_clock::now();
    RepathThroughChanges();
    int budget = std::max(1, settings.nodesPerFrame);
    const int before = budget;
    RunQueue(budget);
    _stats.lastFrameCells = before - budget;
    _stats.cellsExpanded += static_cast<std::uint64_t>(before - budget);
    _stats.lastFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    _stats.longestFrameSeconds = std::max(_stats.longestFrameSeconds, _stats.lastFrameSeconds);
}

// An edit across a path makes its agent search again; it walks its old path meanwhile, so a
// block placed far ahead does not stop it in its tracks.
void NavigationSystem::RepathThroughChanges() {
    if (_changed.empty()) return;
    std::erase_if(_agents, [](const Handle<NavAgent>& h) { return !h; });
    for (const Handle<NavAgent>& h : _agents) {
        NavAgent* agent = h.Get();
        if (!agent->_hasDestination || agent->_searchQueued) continue;
        for (const Box& b : _changed)
            if (agent->PathCrosses(b.min, b.max)) {
                ++_stats.repaths;
                agent->_searchQueued = true;
                Enqueue(*agent);
                break;
            }
    }
    // A search under way that looked at changed cells starts over, so it cannot hand out a way
    // through a block placed meanwhile.
    if (_active && _active->search)
        for (const Box& b : _changed)
            if (_active->search->Touches(b.min, b.max)) {
                if (NavAgent* agent = _active->agent.Get()) _queue.emplace_front(agent);
                _active.reset();
                break;
            }
    _changed.clear();
}

void NavigationSystem::RunQueue(int& budget) {
    while (budget > 0) {
        if (!_active) {
            if (_queue.empty()) return;
            NavAgent* agent = _queue.front().Get();
            _queue.pop_front();
            if (!agent || !agent->_searchQueued || !agent->isActiveAndEnabled()) continue;
            _active = std::make_unique<Active>();
            _active->agent = agent;
            _active->destination = agent->_destination;
            _active->search = StartSearch(agent->transform().position(), agent->_destination, agent->height, _active->path);
            --budget;  // even a search that cannot start costs something
        }
        NavAgent* agent = _active->agent.Get();
        if (!agent || !agent->_searchQueued) {
            _active.reset();
            continue;
        }
        if (_active->search && !_active->search->Run(_active->path, budget)) return;  // carried on next frame
        NavPath path = _active->search ? Finish(*_active->search, std::move(_active->path), _active->destination) : NavPath{};
        const glm::vec3 searchedFor = _active->destination;
        _active.reset();
        ++_stats.searchesFinished;
        agent->AcceptPath(std::move(path), searchedFor);
    }
}

}  // namespace qs
