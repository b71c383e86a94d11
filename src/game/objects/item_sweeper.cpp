#include "game/objects/item_sweeper.h"

#include "engine/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/network_arrow.h"
#include "game/objects/network_item.h"
#include "net/network_server.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qs::game {
namespace {

constexpr float REST_SPEED = 0.1f;         // metres per second under which an item counts as lying still
constexpr float MIN_SWEEP_INTERVAL = 0.05f;  // seconds
constexpr float CELL_LIMIT = 1 << 20;      // merge cells per axis each way; the world is far smaller

// An item that may take others in or be taken in: it lies still with its pickup zone open (so it
// is past its first moments and nobody is taking it) and is not a lit bomb, whose fuse must burn.
bool Resting(const NetworkItem& item) {
    if (!item.itemDefinition || !item.itemPickerTriggerCollider || !item.itemPickerTriggerCollider->enabled()) return false;
    if (const auto* bomb = item.GetComponent<BombExploder>(); bomb && bomb->isArmed) return false;
    const glm::vec3 p = item.transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    const Rigidbody* body = item.rb;
    return !body || body->isKinematic || body->IsSleeping() || glm::length(body->velocity) < REST_SPEED;
}

bool SameKind(const NetworkItem& a, const NetworkItem& b) {
    return a.itemDefinition == b.itemDefinition && a.voxelTypeName.get() == b.voxelTypeName.get();
}

std::uint64_t CellKey(const glm::vec3& p, float size) {
    std::uint64_t key = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float c = std::clamp(std::floor(p[axis] / size), -CELL_LIMIT, CELL_LIMIT - 1);
        key = (key << 21) | (static_cast<std::uint64_t>(static_cast<std::int64_t>(c) + (1 << 20)) & 0x1FFFFF);
    }
    return key;
}

}  // namespace

void ItemSweeper::Update() {
    if (!net::NetworkServer::For(runtime()).active()) return;
    const double now = runtime().clock().time();
    if (now < _nextSweep) return;
    _nextSweep = now + std::max(MIN_SWEEP_INTERVAL, settings.sweepInterval);
    Sweep();
}

void ItemSweeper::Sweep() {
    Runtime& r = runtime();
    net::NetworkServer& server = net::NetworkServer::For(r);
    if (!server.active()) return;
    const double now = r.clock().time();
    // Objects not seen in this sweep are gone; their entries go with them.
    std::unordered_map<net::NetId, double> seen;
    auto expired = [&](net::NetId id) {
        auto it = _lyingSince.find(id);
        const double since = seen[id] = it == _lyingSince.end() ? now : it->second;
        return now - since >= settings.lyingTime;
    };

    // An arrow that came to rest without striking anything never turns into a lying one.
    for (NetworkArrow* arrow : r.scenes().FindObjectsOfType<NetworkArrow>())
        if (arrow->isServer() && arrow->netId() != 0 && !arrow->spent && expired(arrow->netId()))
            server.Destroy(arrow->gameObject());

    std::vector<NetworkItem*> resting;
    for (NetworkItem* item : r.scenes().FindObjectsOfType<NetworkItem>()) {
        if (!item->isServer() || item->netId() == 0) continue;
        if (item->currentNetworkPlayer) {
            seen[item->netId()] = now;  // on its way to a picker: it lies again only if dropped again
            continue;
        }
        if (expired(item->netId()))
            item->DestroySelf();
        else if (Resting(*item))
            resting.push_back(item);
    }
    Merge(resting, seen);
    _lyingSince = std::move(seen);
}

void ItemSweeper::Merge(std::vector<NetworkItem*>& resting, std::unordered_map<net::NetId, double>& seen) {
    const float distance = settings.mergeDistance;
    if (distance <= 0 || resting.size() < 2) return;
    // Oldest first: the item every client has had longest is the one that stays.
    std::sort(resting.begin(), resting.end(), [](const NetworkItem* a, const NetworkItem* b) { return a->netId() < b->netId(); });
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    for (std::size_t i = 0; i < resting.size(); ++i) cells[CellKey(resting[i]->transform().position(), distance)].push_back(i);
    std::vector<bool> taken(resting.size(), false);
    for (std::size_t i = 0; i < resting.size(); ++i) {
        if (taken[i]) continue;
        NetworkItem& keep = *resting[i];
        const glm::vec3 at = keep.transform().position();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto cell = cells.find(CellKey(at + glm::vec3(dx, dy, dz) * distance, distance));
                    if (cell == cells.end()) continue;
                    // An older neighbour of the same kind would have taken this one in already.
                    for (std::size_t j : cell->second) {
                        if (j <= i || taken[j]) continue;
                        NetworkItem& other = *resting[j];
                        const glm::vec3 gap = other.transform().position() - at;
                        if (!SameKind(keep, other) || glm::dot(gap, gap) > distance * distance) continue;
                        keep.quantity = keep.quantity.get() + other.quantity.get();
                        // The pile lies as long as its newest part would have.
                        seen[keep.netId()] = std::max(seen[keep.netId()], seen[other.netId()]);
                        taken[j] = true;
                        other.DestroySelf();
                    }
                }
    }
}

}  // namespace qs::game
