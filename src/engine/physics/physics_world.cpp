#include "engine/physics/physics_world.h"

#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_listener.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace qs {
namespace {

constexpr float SKIN = 0.005f;  // units of overlap left alone so resting contacts persist

// Packs three cell coordinates into 63 bits, 21 for each, keeping the low bits of the two's
// complement value: -1 becomes 0x1FFFFF in its field, distinct from 0 and 1. Cells 2^21 apart on
// an axis share a key; ForEachNear drops such strays with its box test.
std::uint64_t GridKey(int x, int y, int z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x) & 0x1FFFFF) << 42) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y) & 0x1FFFFF) << 21) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(z) & 0x1FFFFF));
}

// The same contact from the other side, so velocity, impulse and normals change sign. voxel and
// cell keep their defaults, because a voxel contact has no second collider to tell and is not
// mirrored.
Collision Mirror(const Collision& seenByA, Collider* a, Rigidbody* bodyA) {
    Collision c;
    c.collider = a;
    c.rigidbody = bodyA;
    c.relativeVelocity = -seenByA.relativeVelocity;
    c.impulse = -seenByA.impulse;
    c.contacts = seenByA.contacts;
    for (auto& p : c.contacts) p.normal = -p.normal;
    return c;
}

}  // namespace


PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    // The first call for a runtime hooks the step into its physics stage. The _runtime check keeps
    // later calls from adding a second hook, which would step the world twice.
    auto& world = runtime.Static<PhysicsWorld>();
    if (!world._runtime) world.Attach(runtime);
    return world;
}

void PhysicsWorld::Attach(Runtime& runtime) {
    _runtime = &runtime;
    runtime.AddHook(FrameStage::Physics, [this] { Step(static_cast<float>(_runtime->clock().fixedDeltaTime())); });
}

// Rounds down rather than toward zero, so -0.5 falls in cell -1 and not in 0. The clamp limits
// also leave room for callers that subtract cells: 1e9 - (-1e9) = 2e9 still fits an int.
glm::ivec3 PhysicsWorld::CellOf(const glm::vec3& p) {
    // Clamped so that a far-off or broken coordinate never overflows the conversion.
    auto cell = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -1e9f, 1e9f))); };
    return {cell(p.x), cell(p.y), cell(p.z)};
}

// ---- registration -------------------------------------------------------------------------

void PhysicsWorld::Register(Collider& c) {
    if (c._slot >= 0) return;
    c._slot = static_cast<int>(_colliders.size());
    _colliders.push_back(&c);
    _attachDirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c._slot < 0) return;
    int slot = c._slot;
    assert(_colliders[slot] == &c);
    _colliders[slot] = _colliders.back();
    _colliders[slot]->_slot = slot;
    _colliders.pop_back();
    c._slot = -1;
    _attachDirty = true;
    _attached.erase(&c);
    // Contacts with it end silently, as they do when a collider is switched off.
    std::erase_if(_touches, [&](const auto& t) { return t.first.a == &c || t.first.b == &c; });
    if (c.isDestroyed()) Forget(c);
}

void PhysicsWorld::Forget(const Collider& c) {
    std::erase_if(_ignored, [&](const auto& p) { return p.first == &c || p.second == &c; });
}

void PhysicsWorld::Register(Rigidbody& b) {
    if (b._slot >= 0) return;
    b._slot = static_cast<int>(_bodies.size());
    _bodies.push_back(&b);
    _attachDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
    if (b._slot < 0) return;
    int slot = b._slot;
    _bodies[slot] = _bodies.back();
    _bodies[slot]->_slot = slot;
    _bodies.pop_back();
    b._slot = -1;
    _attachDirty = true;
}

void PhysicsWorld::RefreshAttachments() {
    if (!_attachDirty) return;
    // What Collider::attachedRigidbody finds (the nearest body up the hierarchy, the first
    // enabled one of an object), from the registered bodies rather than a search of every
    // ancestor's components: a collider or body comes or goes nearly every step on a busy server.
    std::vector<std::pair<const GameObject*, Rigidbody*>>& bodyOf = _bodyOfObject;
    bodyOf.clear();
    for (Rigidbody* b : _bodies)
        if (b->isActiveAndEnabled()) bodyOf.emplace_back(&b->gameObject(), b);
    // By object, and an object's bodies in its own order, so the first of each object is found.
    auto order = [](const GameObject& go, const Rigidbody* b) {
        const auto& all = go.components();
        return std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.get() == b; }) - all.begin();
    };
    std::sort(bodyOf.begin(), bodyOf.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return std::less<const GameObject*>()(x.first, y.first);
        return order(*x.first, x.second) < order(*y.first, y.second);
    });
    auto firstOf = [&](const GameObject* go) -> Rigidbody* {
        auto it = std::lower_bound(bodyOf.begin(), bodyOf.end(), go, [](const auto& e, const GameObject* g) {
            return std::less<const GameObject*>()(e.first, g);
        });
        return it != bodyOf.end() && it->first == go ? it->second : nullptr;
    };
    for (Collider* c : _colliders) {
        Rigidbody* found = nullptr;
        for (const Transform* t = &c->transform(); t && !found; t = t->parent()) found = firstOf(&t->gameObject());
        _attached[c] = found;  // entries stay between refreshes; an unregistered collider's goes with it
    }
    _attachDirty = false;
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    // Ordering the two addresses gives (a, b) and (b, a) the same key; IsIgnored has to build it
    // the same way.
    std::pair<const Collider*, const Collider*> key{std::min(&a, &b), std::max(&a, &b)};
    if (ignore)
        _ignored.insert(key);
    else
        _ignored.erase(key);
}

bool PhysicsWorld::IsIgnored(const Collider& a, const Collider& b) const {
    return !_ignored.empty() && _ignored.count({std::min(&a, &b), std::max(&a, &b)}) != 0;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (ignore) {
        // Both rows are written so the table stays symmetric and can be read from either side:
        // ignoring 3 and 5 sets bit 5 of row 3 and bit 3 of row 5.
        _layerIgnore[a] |= 1u << b;
        _layerIgnore[b] |= 1u << a;
    } else {
        _layerIgnore[a] &= ~(1u << b);
        _layerIgnore[b] &= ~(1u << a);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (_layerIgnore[a] >> b) & 1u;
}

bool PhysicsWorld::CollidesWith(const Collider& a, const Collider& b) const {
    if (&a == &b) return false;
    if (GetIgnoreLayerCollision(a.layer(), b.layer())) return false;
    return !IsIgnored(a, b);
}

bool PhysicsWorld::Filter(const Collider& c, const QueryOptions& o) const {
    if (!(o.layerMask & LayerBit(c.layer()))) return false;
    if (c.isTrigger && o.triggers == QueryTriggerInteraction::Ignore) return false;
    if (o.ignoreRoot && (&c.transform() == o.ignoreRoot || c.transform().IsChildOf(*o.ignoreRoot))) return false;
    return true;
}

// ---- simulation -----------------------------------------------------------------------------

void PhysicsWorld::Integrate(Rigidbody& body, float dt) {
    // Requested moves come first. A kinematic body jumps to its target and takes the velocity that
    // jump implies, so SolvePair sees its motion: 0.1 units in a step of 0.02 gives 5. A dynamic
    // body is placed there and then integrated as usual.
    if (body._hasMove || body._hasTurn) {
        Transform& t = body.transform();
        if (body._hasMove && IsFinite(body._movePosition)) {
            if (body.isKinematic && dt > 0) body.velocity = (body._movePosition - t.position()) / dt;
            t.SetPosition(body._movePosition);
        }
        if (body._hasTurn) t.SetRotation(body._moveRotation);
        body._hasMove = body._hasTurn = false;
        if (body.isKinematic) return;
    }
    if (body.isKinematic) return;
    float invMass = body.InverseMass();
    glm::vec3 accel = body._force * invMass;
    if (body.useGravity) accel += settings.gravity;
    body.velocity += accel * dt;
    // The floor of 0 stops a large drag * dt from reversing the velocity. Drag 2 at a dt of 0.02
    // keeps 0.96 of it.
    body.velocity *= std::max(0.0f, 1.0f - body.drag * dt);
    // This is the moment of inertia of a solid cube with sides of 1, used here whatever the body's
    // shape.
    float inertia = body.mass / 6.0f;
    if (inertia > 0) body.angularVelocity += body._torque / inertia * dt;
    body.angularVelocity *= std::max(0.0f, 1.0f - body.angularDrag * dt);
    body._force = body._torque = glm::vec3(0.0f);
    // Reset before the position is touched, since a single NaN would spread to the transform and
    // from there into later steps.
    if (!IsFinite(body.velocity)) body.velocity = glm::vec3(0.0f);
    if (!IsFinite(body.angularVelocity)) body.angularVelocity = glm::vec3(0.0f);
    float speed = glm::length(body.velocity);
    if (speed > settings.maxSpeed) body.velocity *= settings.maxSpeed / speed;

    glm::vec3 delta = body.velocity * dt;
    if (body.collisionDetectionMode != CollisionDetectionMode::Discrete) delta = Sweep(body, delta);
    Transform& t = body.transform();
    t.SetPosition(t.position() + delta);
    float w = glm::length(body.angularVelocity);
    if (w > 1e-6f) t.SetRotation(glm::angleAxis(w * dt, body.angularVelocity / w) * t.rotation());
}

// Moves the body's shapes along `delta` in pieces shorter than half their thinnest part and
// stops at the first piece that overlaps something it did not already touch; the moment of
// contact is then narrowed down by halving. Works for every shape, since each piece is the same
// overlap test as a resting contact.
glm::vec3 PhysicsWorld::Sweep(Rigidbody& body, glm::vec3 delta) {
    auto it = _bodyEntries.find(&body);
    if (it == _bodyEntries.end()) return delta;
    std::vector<int> solid;
    float inner = std::numeric_limits<float>::max();
    for (int i : it->second)
        if (!_entries[i].collider->isTrigger) {
            solid.push_back(i);
            inner = std::min(inner, _entries[i].shape.InnerRadius());
        }
    float dist = glm::length(delta);
    if (solid.empty() || !(dist > inner * 0.5f)) return delta;
    SweepTargets targets = GatherSweepTargets(body, solid, delta);
    // With inner 0.25 the sweep starts above 0.125 units per step, and a move of 1 is cut into 1 /
    // 0.125 = 8 pieces. The cap of 512 bounds the work by letting the pieces of a very long move
    // grow.
    int pieces = std::min(512, static_cast<int>(std::ceil(dist / (inner * 0.5f))));
    float reached = 0;
    std::optional<SweepHit> hit = FirstSweepHit(targets, delta, pieces, reached);
    if (!hit) return delta;
    RecordSweepHit(body, *hit);
    return delta * reached;
}

// Everything the body's solid shapes may run into along `delta`: the colliders near the swept
// box, and the voxel world with the cells the shapes already touch at the start, which the sweep
// leaves to the contact solver.
PhysicsWorld::SweepTargets PhysicsWorld::GatherSweepTargets(const Rigidbody& body, const std::vector<int>& solid,
                                                            const glm::vec3& delta) const {
    SweepTargets targets;
    for (int i : solid) {
        const Entry& e = _entries[i];
        Aabb sweep{glm::min(e.box.min, e.box.min + delta), glm::max(e.box.max, e.box.max + delta)};
        ForEachNear(sweep, [&](int j) {
            const Entry& o = _entries[j];
            if (o.collider->isTrigger || o.body == &body || !CollidesWith(*e.collider, *o.collider)) return;
            auto c = Contact(e.shape, o.shape);
            if (c && c->depth > SKIN * 4) return;  // already inside it: the contact solver deals with it
            targets.candidates.push_back({i, j});
        });
        // A body too large to test cell by cell passes through voxels, as SolveVoxels lets it.
        if (voxels() && !TooLargeForVoxels(e.box)) {
            targets.candidates.push_back({i, -1});
            glm::ivec3 lo = CellOf(e.box.min), hi = CellOf(e.box.max);
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z)
                    for (int x = lo.x; x <= hi.x; ++x)
                        if (voxels()->IsSolid(x, y, z) && VoxelContact(e.shape, {x, y, z}))
                            targets.startCells.insert(GridKey(x, y, z));
        }
    }
    return targets;
}

// The first target overlapped once the shapes have moved by `delta * t`.
std::optional<PhysicsWorld::SweepHit> PhysicsWorld::SweepOverlap(const SweepTargets& targets, const glm::vec3& delta,
                                                                 float t) const {
    auto moved = [](WorldShape s, const glm::vec3& d) {
        s.a += d;
        s.b += d;
        s.center += d;
        return s;
    };
    glm::vec3 d = delta * t;
    for (const SweepTargets::Candidate& c : targets.candidates) {
        WorldShape s = moved(_entries[c.self].shape, d);
        if (c.other >= 0) {
            if (auto k = Contact(s, _entries[c.other].shape); k && k->depth > SKIN) return SweepHit{c, {}, *k};
            continue;
        }
        Aabb b = s.Bounds();
        if (TooLargeForVoxels(b)) continue;
        glm::ivec3 lo = CellOf(b.min), hi = CellOf(b.max);
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) {
                    if (!voxels()->IsSolid(x, y, z) || targets.startCells.count(GridKey(x, y, z))) continue;
                    if (auto k = VoxelContact(s, {x, y, z}); k && k->depth > SKIN) return SweepHit{c, {x, y, z}, *k};
                }
    }
    return std::nullopt;
}

// Steps through the pieces until one overlaps, then halves between the last free piece and it.
// `reached` ends as the share of `delta` the body can move without overlapping.
std::optional<PhysicsWorld::SweepHit> PhysicsWorld::FirstSweepHit(const SweepTargets& targets, const glm::vec3& delta,
                                                                  int pieces, float& reached) const {
    float lo = 0;
    std::optional<SweepHit> hit;
    for (int p = 1; p <= pieces && !hit; ++p) {
        float t = static_cast<float>(p) / static_cast<float>(pieces);
        hit = SweepOverlap(targets, delta, t);
        if (!hit) lo = t;
        else {
            float hi = t;
            // Each halving that still overlaps replaces hit, so the returned contact belongs to
            // the earliest overlapping position found. Ten halvings cut one piece to 1/1024 of its
            // length: with 8 pieces, reached is within 1/8192 of the contact.
            for (int i = 0; i < 10; ++i) {
                float mid = (lo + hi) * 0.5f;
                if (auto h = SweepOverlap(targets, delta, mid)) {
                    hi = mid;
                    hit = h;
                } else {
                    lo = mid;
                }
            }
        }
    }
    reached = lo;
    return hit;
}

// The body bounces off what it hit, and the contact is kept as a touch of this step, so enter,
// stay and exit calls see it like any resting contact.
void PhysicsWorld::RecordSweepHit(Rigidbody& body, const SweepHit& hit) {
    const Entry& self = _entries[hit.what.self];
    Collider* other = hit.what.other >= 0 ? _entries[hit.what.other].collider : nullptr;
    glm::vec3 n = hit.contact.normal;
    glm::vec3 rel = body.velocity;
    float vn = glm::dot(body.velocity, n);
    // Only motion into the surface is undone; for a body already moving away vn is positive and
    // the velocity stays. A speed of 4 into it with bounciness 0.5 becomes 2 away from it: -4 -
    // 1.5 * -4 = 2.
    if (vn < 0) body.velocity -= (1.0f + body.bounciness) * vn * n;
    PairKey key = other ? PairKey{std::min<const Collider*>(self.collider, other), std::max<const Collider*>(self.collider, other)}
                        : PairKey{self.collider, nullptr};
    // Keys hold the lower address in a, while normal and velocity were measured from the moving
    // body's side. If that body's collider is b, the signs turn so the touch reads as seen by a;
    // Dispatch mirrors it again for b.
    bool flipped = other && key.a != self.collider;
    Touch& touch = _touches[key];
    // The life cells let Dispatch find out later whether the colliders still exist without
    // following their pointers.
    touch.lifeA = key.a->LifeCell();
    touch.lifeB = key.b ? key.b->LifeCell() : nullptr;
    touch.seenByA.collider = flipped ? self.collider : other;
    touch.seenByA.voxel = !other;
    touch.seenByA.cell = hit.cell;
    touch.seenByA.relativeVelocity = flipped ? -rel : rel;
    glm::vec3 impulse = vn < 0 ? -vn * n * body.mass : glm::vec3(0.0f);
    touch.seenByA.impulse = flipped ? -impulse : impulse;
    touch.seenByA.contacts = {ContactPoint{hit.contact.point, flipped ? -n : n, 0}};
    touch.trigger = false;
}

void PhysicsWorld::BuildEntries() {
    _entries.clear();
    _bodyEntries.clear();
    for (Collider* c : _colliders) {
        Rigidbody* body = _attached[c];
        Entry e{c, c->Shape(), {}, body, body && !body->isKinematic};
        e.box = e.shape.Bounds();
        if (!IsFinite(e.box.min) || !IsFinite(e.box.max)) {
            // Left out until its object is somewhere real again.
            if (!c->_reportedBroken)
                c->runtime().log().Warning("Physics ignores collider on {}: its position or size is not finite",
                                           c->gameObject().name());
            c->_reportedBroken = true;
            continue;
        }
        c->_reportedBroken = false;
        // This is the index of the entry pushed next. Skipped colliders take none, so it may
        // differ from the collider's place in _colliders.
        if (body) _bodyEntries[body].push_back(static_cast<int>(_entries.size()));
        _entries.push_back(e);
    }
}

void PhysicsWorld::BuildGrid() {
    // Cells nothing stood in last time go: bodies that fly across the island (birds, arrows) would
    // otherwise leave a trail of empty cells that every step walks through again.
    for (auto it = _grid.begin(); it != _grid.end();) {
        if (it->second.empty()) {
            it = _grid.erase(it);
        } else {
            it->second.clear();
            ++it;
        }
    }
    _huge.clear();
    float inv = 1.0f / settings.gridCell;
    for (int i = 0; i < static_cast<int>(_entries.size()); ++i) {
        const Aabb& b = _entries[i].box;
        glm::ivec3 lo = CellOf(b.min * inv), hi = CellOf(b.max * inv);
        if (glm::any(glm::greaterThan(hi - lo, glm::ivec3(64)))) {
            _huge.push_back(i);  // in no cell: every query checks it by its box
            continue;
        }
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) _grid[GridKey(x, y, z)].push_back(i);
    }
}

template <class F>
void PhysicsWorld::ForEachNear(const Aabb& box, F&& f) const {
    float inv = 1.0f / settings.gridCell;
    glm::ivec3 lo = CellOf(box.min * inv), hi = CellOf(box.max * inv);
    // One scratch list per nesting level: `f` may look near something else in turn.
    if (_nearDepth >= static_cast<int>(_nearScratch.size())) _nearScratch.emplace_back();
    std::vector<int>& seen = _nearScratch[_nearDepth];
    seen.clear();
    const glm::ivec3 span = hi - lo;
    if (glm::any(glm::greaterThan(span, glm::ivec3(64)))) {
        // A box wider than the grid is useful for (a collider scaled out of all proportion): every
        // entry is looked at once, rather than billions of empty cells.
        for (int i = 0; i < static_cast<int>(_entries.size()); ++i)
            if (_entries[i].box.Overlaps(box)) seen.push_back(i);
    } else {
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) {
                    auto it = _grid.find(GridKey(x, y, z));
                    if (it == _grid.end()) continue;
                    for (int i : it->second)
                        if (_entries[i].box.Overlaps(box)) seen.push_back(i);
                }
        for (int i : _huge)
            if (_entries[i].box.Overlaps(box)) seen.push_back(i);
    }
    if (lo != hi || !_huge.empty()) {
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    }
    ++_nearDepth;
    for (std::size_t k = 0; k < seen.size(); ++k) f(_nearScratch[_nearDepth - 1][k]);
    --_nearDepth;
}

// Moves the transform and the body's entries together, trigger ones included, so later contact
// tests in the same step see the new place.
void PhysicsWorld::MoveBody(Rigidbody& body, const glm::vec3& delta) {
    body.transform().SetPosition(body.transform().position() + delta);
    auto it = _bodyEntries.find(&body);
    if (it == _bodyEntries.end()) return;
    for (int i : it->second) {
        Entry& e = _entries[i];
        e.shape.a += delta;
        e.shape.b += delta;
        e.shape.center += delta;
        e.box.min += delta;
        e.box.max += delta;
    }
}

bool PhysicsWorld::TooLargeForVoxels(const Aabb& box) {
    const glm::ivec3 lo = CellOf(box.min), hi = CellOf(box.max);
    return glm::any(glm::greaterThan(hi - lo, glm::ivec3(32)));
}

void PhysicsWorld::SolveVoxels(Entry& e, Rigidbody& body, std::map<PairKey, Touch>& touches) {
    glm::ivec3 lo = CellOf(e.box.min), hi = CellOf(e.box.max);
    if (TooLargeForVoxels(e.box)) return;
    // Deepest cells first, so a body resting across several cells settles on the right face.
    for (int y = lo.y; y <= hi.y; ++y)
        for (int z = lo.z; z <= hi.z; ++z)
            for (int x = lo.x; x <= hi.x; ++x) {
                if (!voxels()->IsSolid(x, y, z)) continue;
                auto c = VoxelContact(e.shape, {x, y, z});
                if (!c) continue;
                glm::vec3 rel = body.velocity;
                if (c->depth > SKIN) MoveBody(body, c->normal * (c->depth - SKIN));
                float vn = glm::dot(body.velocity, c->normal);
                glm::vec3 impulse(0.0f);
                if (vn < 0) {
                    glm::vec3 dv = -(1.0f + body.bounciness) * vn * c->normal;
                    body.velocity += dv;
                    glm::vec3 vt = body.velocity - glm::dot(body.velocity, c->normal) * c->normal;
                    float vtLen = glm::length(vt);
                    if (vtLen > 1e-6f) body.velocity -= vt * std::min(1.0f, body.friction * -vn / vtLen);
                    body.angularVelocity *= std::max(0.0f, 1.0f - body.friction);
                    impulse = dv * body.mass;
                }
                PairKey key{e.collider, nullptr};
                auto [it, fresh] = touches.try_emplace(key);
                Touch& t = it->second;
                if (fresh) {
                    t.lifeA = e.collider->LifeCell();
                    t.seenByA.voxel = true;
                    t.seenByA.cell = {x, y, z};
                    t.seenByA.relativeVelocity = rel;
                }
                t.seenByA.impulse += impulse;
                if (t.seenByA.contacts.size() < 8)
                    t.seenByA.contacts.push_back(ContactPoint{c->point, c->normal, -c->depth});
            }
}

void PhysicsWorld::SolvePair(Entry& e, Entry& o, std::map<PairKey, Touch>& touches) {
    if (!CollidesWith(*e.collider, *o.collider)) return;
    auto c = Contact(e.shape, o.shape);
    if (!c) return;
    Rigidbody* a = e.body;
    Rigidbody* b = o.body;
    float ia = a ? a->InverseMass() : 0.0f, ib = b ? b->InverseMass() : 0.0f;
    glm::vec3 va = a ? a->velocity : glm::vec3(0.0f), vb = b ? b->velocity : glm::vec3(0.0f);
    glm::vec3 rel = va - vb;
    glm::vec3 impulse(0.0f);
    if (ia + ib > 0) {
        // The normal points from o toward e, and the overlap is shared by inverse mass. With
        // inverse masses 1 and 1/3 and 0.04 to remove, push is 0.03, so a moves 0.03 one way and b
        // 0.01 the other.
        float push = std::max(0.0f, c->depth - SKIN) / (ia + ib);
        if (a && ia > 0) MoveBody(*a, c->normal * push * ia);
        if (b && ib > 0) MoveBody(*b, -c->normal * push * ib);
        float vn = glm::dot(rel, c->normal);
        if (vn < 0) {
            float bounce = std::max(a ? a->bounciness : 0.0f, b ? b->bounciness : 0.0f);
            // The impulse that cancels the closing speed, plus the bounce. At vn = -2 with no
            // bounce and inverse masses 1 and 1 it is 1, so each side changes by 1 and they no
            // longer approach.
            float j = -(1.0f + bounce) * vn / (ia + ib);
            impulse = j * c->normal;
            if (a) a->velocity += impulse * ia;
            if (b) b->velocity -= impulse * ib;
            if (a && a->IsSleeping()) a->WakeUp();
            if (b && b->IsSleeping()) b->WakeUp();
        }
    }
    PairKey key{std::min(e.collider, o.collider), std::max(e.collider, o.collider)};
    bool flipped = key.a != e.collider;
    auto [it, fresh] = touches.try_emplace(key);
    Touch& t = it->second;
    if (fresh) {
        t.lifeA = key.a->LifeCell();
        t.lifeB = key.b->LifeCell();
        Entry& other = flipped ? e : o;
        t.seenByA.collider = other.collider;
        t.seenByA.rigidbody = other.body;
        t.seenByA.relativeVelocity = flipped ? -rel : rel;
    }
    t.seenByA.impulse += flipped ? -impulse : impulse;
    if (t.seenByA.contacts.size() < 8)
        t.seenByA.contacts.push_back(ContactPoint{c->point, flipped ? -c->normal : c->normal, -c->depth});
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    RefreshAttachments();
    BuildEntries();
    BuildGrid();
    std::map<PairKey, Touch> previous;
    // Leaves _touches empty, so that hits recorded by sweeps in the loop below collect there as
    // this step's own, apart from the last step's.
    previous.swap(_touches);

    for (Rigidbody* body : std::vector<Rigidbody*>(_bodies)) {
        if (!body->isKinematic && body->IsSleeping()) {
            if (glm::length(body->velocity) > settings.sleepSpeed || body->_hasMove) body->WakeUp();
            else continue;
        }
        Integrate(*body, dt);
    }
    // Sweep hits recorded during integration already sit in _touches.
    std::map<PairKey, Touch> touches;
    touches.swap(_touches);
    // Integration moved the transforms, so shapes, boxes and grid are taken anew; entry indices
    // from before are void.
    BuildEntries();
    BuildGrid();

    for (int pass = 0; pass < std::max(1, settings.solverPasses); ++pass) {
        for (int i = 0; i < static_cast<int>(_entries.size()); ++i) {
            Entry& e = _entries[i];
            if (!e.dynamic || e.collider->isTrigger || e.body->IsSleeping()) continue;
            if (voxels()) SolveVoxels(e, *e.body, touches);
            Aabb box = e.box;
            ForEachNear(box, [&](int j) {
                if (j == i) return;
                Entry& o = _entries[j];
                if (o.collider->isTrigger || o.body == e.body) return;
                // The index order only settles pairs where both sides get a turn in the outer
                // loop. Static, kinematic and sleeping ones do not, so they must be solved from
                // here whatever their index.
                if (o.dynamic && !o.body->IsSleeping() && j < i) return;  // the pair was handled from o's side
                SolvePair(e, o, touches);
            });
        }
    }

    // Triggers: overlaps where a body or a character controller is on at least one side.
    for (int i = 0; i < static_cast<int>(_entries.size()); ++i) {
        Entry& e = _entries[i];
        if (!e.collider->isTrigger) continue;
        ForEachNear(e.box, [&](int j) {
            if (j == i) return;
            Entry& o = _entries[j];
            // Solid entries get no outer turn in this loop, so only a pair of two triggers needs
            // the order check to be handled once.
            if (o.collider->isTrigger && j < i) return;
            bool moving = e.body || o.body || dynamic_cast<CharacterController*>(o.collider) ||
                          dynamic_cast<CharacterController*>(e.collider);
            if (!moving || (e.body && e.body == o.body) || !CollidesWith(*e.collider, *o.collider)) return;
            if (!Contact(e.shape, o.shape)) return;
            PairKey key{std::min(e.collider, o.collider), std::max(e.collider, o.collider)};
            Touch& t = touches[key];
            t.trigger = true;
            t.lifeA = key.a->LifeCell();
            t.lifeB = key.b->LifeCell();
            t.seenByA.collider = const_cast<Collider*>(key.b);
        });
    }

    // Resting bodies fall asleep; they wake when pushed, moved or given velocity.
    for (Rigidbody* body : _bodies) {
        if (body->isKinematic || body->IsSleeping()) continue;
        bool still = glm::length(body->velocity) < settings.sleepSpeed &&
                     glm::length(body->angularVelocity) < settings.sleepSpeed;
        body->_stillTime = still ? body->_stillTime + dt : 0.0f;
        if (body->_stillTime >= settings.sleepDelay) body->Sleep();
    }
    // A sleeping body keeps the contacts it had, so no exit is reported while it rests.
    for (auto& [key, t] : previous) {
        if (touches.count(key)) continue;
        auto ia = _attached.find(key.a);
        Rigidbody* ba = ia == _attached.end() ? nullptr : ia->second;
        Rigidbody* bb = nullptr;
        if (key.b)
            if (auto ib = _attached.find(key.b); ib != _attached.end()) bb = ib->second;
        // Sleeping bodies get no turn in the solver, so their contacts can be missing from touches
        // and would look like exits. An awake dynamic side did get its turn, so a pair missing
        // then has really parted. Touches carried over appear in both maps and go out as stay
        // calls.
        bool asleep = (ba && ba->IsSleeping()) || (bb && bb->IsSleeping());
        bool awakeDynamic = (ba && !ba->isKinematic && !ba->IsSleeping()) || (bb && !bb->isKinematic && !bb->IsSleeping());
        // Moved, not copied: `previous` is only asked which keys it has from here on.
        if (asleep && !awakeDynamic) touches.emplace(key, std::move(t));
    }
    _touches = std::move(touches);
    Dispatch(previous);
}

void PhysicsWorld::Dispatch(const std::map<PairKey, Touch>& previous) {
    struct Call {
        int kind;  // 0 enter, 1 stay, 2 exit
        bool trigger;
        Handle<Collider> self;
        Handle<Collider> other;
        Collision collision;
    };
    std::vector<Call> calls;
    auto bodyOf = [&](const Collider* c) -> Rigidbody* {
        auto it = _attached.find(c);
        return it == _attached.end() ? nullptr : it->second;
    };
    // Most resting contacts have nobody listening: skip them before copying anything. Nothing
    // runs between here and the calls, so a registered collider's answer holds for the whole
    // gathering and is worked out once.
    _listenedBySlot.assign(_colliders.size(), -1);
    auto listened = [&](const Collider* c) {
        auto has = [](const GameObject& go) {
            for (const auto& comp : go.components())
                if (dynamic_cast<const PhysicsListener*>(comp.get())) return true;
            return false;
        };
        auto work = [&] {
            if (has(c->gameObject())) return true;
            Rigidbody* body = bodyOf(c);
            return body && &body->gameObject() != &c->gameObject() && has(body->gameObject());
        };
        if (c->_slot < 0 || c->_slot >= static_cast<int>(_listenedBySlot.size())) return work();
        signed char& known = _listenedBySlot[static_cast<std::size_t>(c->_slot)];
        if (known < 0) known = work() ? 1 : 0;
        return known == 1;
    };
    auto add = [&](int kind, const PairKey& key, const Touch& t) {
        auto* a = const_cast<Collider*>(key.a);
        auto* b = const_cast<Collider*>(key.b);
        if (!t.lifeA || !*t.lifeA) return;
        if (key.b && (!t.lifeB || !*t.lifeB)) return;
        bool toA = listened(a), toB = b && listened(b);
        if (!toA && !toB) return;
        Collision seenByA = t.seenByA;
        seenByA.collider = b;
        if (b) seenByA.rigidbody = bodyOf(b);
        if (toA) calls.push_back({kind, t.trigger, a, b, seenByA});
        if (toB) calls.push_back({kind, t.trigger, b, a, Mirror(seenByA, a, bodyOf(a))});
    };
    for (const auto& [key, t] : _touches) add(previous.count(key) ? 1 : 0, key, t);
    for (const auto& [key, t] : previous)
        if (!_touches.count(key)) add(2, key, t);
    // A listener found once per object and call: the handle tells whether a callback destroyed it.
    std::vector<std::pair<Handle<Component>, PhysicsListener*>> targets;
    for (Call& call : calls) {
        Collider* self = call.self.Get();
        if (!self) continue;
        if (call.collision.collider && !call.other) continue;
        Rigidbody* body = bodyOf(self);
        GameObject* objects[2] = {&self->gameObject(), body && &body->gameObject() != &self->gameObject() ? &body->gameObject() : nullptr};
        for (GameObject* go : objects) {
            if (!go) continue;
            targets.clear();
            for (const auto& comp : go->components())
                if (auto* l = dynamic_cast<PhysicsListener*>(comp.get()); l && !comp->isDestroyed())
                    targets.emplace_back(comp.get(), l);
            for (auto& target : targets) {
                // Not a structured binding: clang 14 does not let a lambda capture one.
                PhysicsListener* l = target.second;
                Component* comp = target.first.Get();
                if (!comp || comp->isDestroyed()) continue;
                Collider* other = call.other.Get();
                auto invoke = [&] {
                    if (call.trigger) {
                        if (!other) return;
                        if (call.kind == 0) l->OnTriggerEnter(*other);
                        else if (call.kind == 1) l->OnTriggerStay(*other);
                        else l->OnTriggerExit(*other);
                    } else {
                        if (call.kind == 0) l->OnCollisionEnter(call.collision);
                        else if (call.kind == 1) l->OnCollisionStay(call.collision);
                        else l->OnCollisionExit(call.collision);
                    }
                };
                if (_runtime)
                    _runtime->Guard(*comp, call.trigger ? "OnTrigger" : "OnCollision", invoke);
                else
                    invoke();
            }
        }
    }
}

}  // namespace qs
