// The physics of one runtime: every registered collider and body, the voxel world's solid cells,
// the fixed-step simulation (gravity, continuous sweeps for fast bodies, contacts with voxels and
// colliders, triggers) and the queries the game asks (ray and sphere casts into the caller's
// buffer, overlap tests). One instance per runtime: `PhysicsWorld::Of(runtime)`, which also hooks
// the simulation into the runtime's physics stage the first time it is asked for.
#pragma once

#include "engine/object.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/voxel_solids.h"
#include "engine/physics/world_shape.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

namespace qs {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;
class Runtime;

struct PhysicsSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // units per second²
    int voxelLayer = 0;                     // layer that voxel hits count as in layer masks
    float sleepSpeed = 0.05f;               // units (or radians) per second under which a body may rest
    float sleepDelay = 0.5f;                // seconds of rest before a body sleeps
    float maxSpeed = 500.0f;                // units per second; faster bodies are clamped
    float gridCell = 4.0f;                  // units per broad-phase cell
    int solverPasses = 2;                   // contact passes per step
};

class PhysicsWorld {
public:
    PhysicsWorld() = default;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The runtime's physics world, attached to its physics stage on first use.
    static PhysicsWorld& Of(Runtime& runtime);

    PhysicsSettings settings;

    // The world's fixed geometry; null means "no voxels". When the provider is an engine object,
    // pass its life cell: the world then reads as empty once the provider is destroyed.
    void SetVoxels(const IVoxelSolids* voxels, std::shared_ptr<Object*> life = nullptr) {
        _voxels = voxels;
        _voxelsLife = std::move(life);
    }
    const IVoxelSolids* voxels() const { return _voxelsLife && !*_voxelsLife ? nullptr : _voxels; }
    bool IsSolid(const glm::ivec3& cell) const {
        const IVoxelSolids* v = voxels();
        return v && v->IsSolid(cell.x, cell.y, cell.z);
    }
    bool IsWater(const glm::ivec3& cell) const {
        const IVoxelSolids* v = voxels();
        return v && v->IsWater(cell.x, cell.y, cell.z);
    }
    static glm::ivec3 CellOf(const glm::vec3& p);
    // Wider than 32 voxels: such a body is not tested against voxels cell by cell.
    static bool TooLargeForVoxels(const Aabb& box);
    // A solid cell overlapping `shape`.
    bool OverlapsVoxels(const WorldShape& shape) const;

    // One simulation step of `dt` seconds; the runtime calls it once per fixed step.
    void Step(float dt);

    // Queries. `direction` need not be unit length; a zero direction finds nothing.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                 const QueryOptions& options = {}) const;
    // Every hit along the ray, nearest first, up to the buffer's size; returns the count.
    int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                   std::span<RaycastHit> results, const QueryOptions& options = {}) const;
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    RaycastHit& hit, const QueryOptions& options = {}) const;
    int SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                      std::span<RaycastHit> results, const QueryOptions& options = {}) const;
    // Colliders overlapping the shape (voxels are not colliders; see CheckSphere).
    int OverlapSphere(const glm::vec3& center, float radius, std::span<Collider*> results,
                      const QueryOptions& options = {}) const;
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                   std::span<Collider*> results, const QueryOptions& options = {}) const;
    // Anything (collider or, unless switched off, voxel) overlaps the sphere.
    bool CheckSphere(const glm::vec3& center, float radius, const QueryOptions& options = {}) const;

    // Pairs and layer pairs that never collide (triggers between them stay silent too).
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore = true);
    bool IsIgnored(const Collider& a, const Collider& b) const;
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Registration, called by the components themselves.
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Forget(const Collider& c);  // a destroyed collider: drops its ignored pairs
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    std::size_t colliderCount() const { return _colliders.size(); }
    std::size_t bodyCount() const { return _bodies.size(); }

    // Used by CharacterController: solid boxes (voxels and non-trigger colliders other than
    // `self`) overlapping `region`.
    void CollectBlockers(const Aabb& region, const Collider* self, std::vector<Aabb>& out) const;

private:
    struct Entry {
        Collider* collider;
        WorldShape shape;
        Aabb box;
        Rigidbody* body;
        bool dynamic;
    };
    struct PairKey {
        const Collider* a;
        const Collider* b;  // null: the voxel world
        auto operator<=>(const PairKey&) const = default;
    };
    struct Touch {
        std::shared_ptr<Object*> lifeA, lifeB;
        Collision seenByA;  // what A's listeners receive; B's is mirrored from it
        bool trigger = false;
    };
    // What one body's sweep may run into.
    struct SweepTargets {
        struct Candidate {
            int self;   // entry index of the body's shape
            int other;  // entry index, or -1 for voxels
        };
        std::vector<Candidate> candidates;
        std::set<std::uint64_t> startCells;  // solid cells touched before moving
    };
    struct SweepHit {
        SweepTargets::Candidate what;
        glm::ivec3 cell;  // the voxel hit, when `what.other` is -1
        ShapeContact contact;
    };

    void Attach(Runtime& runtime);
    void RefreshAttachments();
    void Integrate(Rigidbody& body, float dt);
    glm::vec3 Sweep(Rigidbody& body, glm::vec3 delta);
    SweepTargets GatherSweepTargets(const Rigidbody& body, const std::vector<int>& solid, const glm::vec3& delta) const;
    std::optional<SweepHit> SweepOverlap(const SweepTargets& targets, const glm::vec3& delta, float t) const;
    std::optional<SweepHit> FirstSweepHit(const SweepTargets& targets, const glm::vec3& delta, int pieces,
                                          float& reached) const;
    void RecordSweepHit(Rigidbody& body, const SweepHit& hit);
    void BuildEntries();
    void BuildGrid();
    template <class F>
    void ForEachNear(const Aabb& box, F&& f) const;
    bool Filter(const Collider& c, const QueryOptions& o) const;
    bool CollidesWith(const Collider& a, const Collider& b) const;
    void SolveVoxels(Entry& e, Rigidbody& body, std::map<PairKey, Touch>& touches);
    void SolvePair(Entry& e, Entry& o, std::map<PairKey, Touch>& touches);
    void MoveBody(Rigidbody& body, const glm::vec3& delta);
    std::optional<RaycastHit> CastVoxels(const glm::vec3& origin, const glm::vec3& dir, float radius,
                                         float maxDistance) const;
    std::optional<ShapeContact> VoxelContact(const WorldShape& s, const glm::ivec3& cell) const;
    int CastAll(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                std::span<RaycastHit> results, const QueryOptions& options, bool nearestOnly) const;
    int Overlap(const WorldShape& shape, std::span<Collider*> results, const QueryOptions& options) const;
    void Dispatch(const std::map<PairKey, Touch>& previous);

    const IVoxelSolids* _voxels = nullptr;
    std::shared_ptr<Object*> _voxelsLife;
    Runtime* _runtime = nullptr;
    std::vector<Collider*> _colliders;
    std::vector<Rigidbody*> _bodies;
    bool _attachDirty = true;
    std::unordered_map<const Collider*, Rigidbody*> _attached;
    std::vector<std::pair<const GameObject*, Rigidbody*>> _bodyOfObject;  // RefreshAttachments' scratch
    std::vector<signed char> _listenedBySlot;                            // Dispatch's scratch, by collider slot
    std::vector<Entry> _entries;
    std::unordered_map<std::uint64_t, std::vector<int>> _grid;
    std::vector<int> _huge;  // entries wider than 64 grid cells: every query checks them by box
    mutable std::vector<std::vector<int>> _nearScratch;
    mutable int _nearDepth = 0;
    std::unordered_map<const Rigidbody*, std::vector<int>> _bodyEntries;
    std::set<std::pair<const Collider*, const Collider*>> _ignored;
    std::uint32_t _layerIgnore[32] = {};
    std::map<PairKey, Touch> _touches;
};

}  // namespace qs
