#include "game/objects/bomb_exploder.h"

#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/objects/network_item.h"
#include "game/world/living_entity.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "net/remote_call_table.h"
#include "net/server_guard.h"
#include "voxel/voxel_world.h"

namespace qs::game {

const net::RemoteCallTable* BombExploder::RemoteCalls() const {
    static const net::RemoteCallTable table = net::RemoteCallTable::For<BombExploder>(NetworkedComponent::RemoteCalls())
                                                  .ClientRpc("RpcExplode", &BombExploder::RpcExplode);
    return &table;
}

void BombExploder::OnStartServer() {
    if (!isArmed) {
        // Only a pickup: no fuse burns.
        if (sparks) sparks->SetActive(false);
        return;
    }
    Invoke(FUSE, countdown, [this] { Explode(); });
    // A bomb leaves the thrower's hands from inside the thrower's body; it must not go off there.
    // Only its solid shape ignores the thrower: the pickup zone still lets the thrower take it back.
    if (ILivingEntity* thrower = Owner()) {
        PhysicsWorld& physics = PhysicsWorld::Of(runtime());
        const auto theirs = thrower->GetTransform().gameObject().GetComponentsInChildren<Collider>(true);
        for (Collider* mine : gameObject().GetComponentsInChildren<Collider>(true))
            if (!mine->isTrigger)
                for (Collider* other : theirs) physics.IgnoreCollision(*mine, *other);
    }
}

void BombExploder::CancelFuse() {
    CancelInvoke(FUSE);
    isArmed = false;
}

void BombExploder::OnCollisionEnter(const Collision& collision) {
    if (collision.collider) Strike(*collision.collider);
}

// Characters are struck through their hit boxes, which are triggers. The pickup zone is a
// trigger of the bomb's own that reaches far beyond it: only the bomb itself striking counts.
void BombExploder::OnTriggerEnter(Collider& other) {
    const WorldShape theirs = other.Shape();
    for (Collider* mine : gameObject().GetComponentsInChildren<Collider>())
        if (!mine->isTrigger && mine->enabled() && theirs.OverlapsAabb(mine->bounds())) {
            Strike(other);
            return;
        }
}

void BombExploder::Strike(Collider& other) {
    // A bomb lying unlit is only a pickup: walking into it sets nothing off.
    if (!isServer() || !isArmed || hasExploded) return;
    Transform* root = other.transform().root();
    if (!root || !root->gameObject().GetComponentInChildren<NetworkDamageTaker>(true)) return;
    // Once the pickup zone is open, a living player who touches the bomb takes it instead.
    if (auto* item = GetComponent<NetworkItem>(); item && item->itemPickerTriggerCollider &&
                                                  item->itemPickerTriggerCollider->enabled())
        if (IPlayer* player = root->gameObject().GetComponentInChildren<IPlayer>(); player && player->isAlive()) return;
    CancelInvoke(FUSE);
    Explode();
}

void BombExploder::Explode() {
    QS_SERVER_ONLY(runtime());
    if (hasExploded) return;
    hasExploded = true;
    CancelInvoke(FUSE);
    Runtime& r = runtime();
    const glm::vec3 position = transform().position();
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r)) {
        const glm::dvec3 at = glm::dvec3(position) - glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z);
        world->DamageBlocksInRadius(at, damage, static_cast<float>(damageRadius));
        // The bomb is gone before a host's own client would read the call: it sees the blast now.
        SendRpcToOthers(nullptr, &BombExploder::RpcExplode, position);
        if (net::NetworkClient::For(r).sharesServerRuntime()) RpcExplode(position);
    }
    if (WorldState* state = WorldState::Instance(r))
        state->AreaDamage(position, static_cast<float>(damageRadius), static_cast<float>(damage), Owner());
    for (Renderer* renderer : gameObject().GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(false);
    net::NetworkServer::For(r).Destroy(gameObject());
}

void BombExploder::RpcExplode(glm::vec3 position) {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
    if (!world) return;
    const glm::dvec3 at = glm::dvec3(position) - glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z);
    if (explosionSound) world->PlayDestructionSound(explosionSound->name, at);
    voxel::ParticleBurst burst;
    burst.position = at;
    burst.style = voxel::ParticleBurst::EXPLOSION;
    burst.count = 50;
    burst.strength = static_cast<float>(damageRadius);
    burst.colorStart = {1, 1, 0};
    burst.colorEnd = {1, 0.5f, 0.5f};
    world->AddParticleBurst(burst);
}

}  // namespace qs::game
