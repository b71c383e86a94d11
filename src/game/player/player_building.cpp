#include "game/player/player_building.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/build_rules.h"
#include "game/player/network_player.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace qs::game {
namespace {

glm::dvec3 Pivot(const voxel::VoxelWorld& world) { return {world.pivotOffset.x, 0, world.pivotOffset.z}; }

}  // namespace

void PlayerBuilding::Build() {
    voxel::PlayerInventory* inventory = _player.inventory();
    voxel::VoxelWorld* world = _player.world();
    Transform* cam = _player.body().camera();
    if (!inventory || !world || !cam) return;
    const voxel::InventoryEntry selected = inventory->GetSelectedItem();
    if (selected.IsEmpty()) return;
    const glm::dvec3 C = glm::dvec3(cam->position()) - Pivot(*world);
    const glm::vec3 F = cam->forward();
    if (selected.item->category == voxel::ItemCategory::General) {
        _player.ThrowCurrentItem();
        return;
    }
    // A block item, or a torch that stands in the world as a block.
    if (!selected.item->voxelType) return;
    const voxel::VoxelHitInfo H = world->crosshairHit;
    const std::optional<Placement> placement = BuildRules::Choose(*world, *selected.item->voxelType, H, C, F);
    if (!placement) return;
    const glm::dvec3 P = placement->cell;
    const voxel::VoxelDefinition& W = *placement->type;
    // What this copy of the world already shows the server would refuse is not asked for: a
    // crosshair hit from a camera inside a block, or one taken before a chunk change filled the
    // cell. Only a change the server has made and this copy has not yet heard of is refused.
    bool replacing = false;
    if (BuildRules::Refusal(*world, *selected.item->voxelType, P, W, replacing) ||
        (!placement->replacing && world->VoxelOverlapsObjects(P, &W, placement->textureRotation))) {
        if (voxel::FirstPersonController* fpc = _player.body().firstPerson()) fpc->PlayCancelSound();
        return;
    }
    // Asked before it is spent: spending the last block empties the hand, which the server
    // hears of, and must hear of after the placement made with it.
    _player.SendCommand(&NetworkPlayer::CmdPlaceVoxel, glm::vec3(P + Pivot(*world)), W.name, std::min(selected.quantity, 1.0f),
                        static_cast<std::int32_t>(placement->textureRotation));
    if (!world->buildMode) inventory->ConsumeItem();
    if (!W.buildSound.empty()) world->soundRequested.Invoke(voxel::SoundRequest{W.buildSound, P});
    const glm::dvec3 toBlock = P - C;
    if (glm::dot(toBlock, toBlock) < HEAD_CLEARANCE_SQR) _player.transform().Translate(H.normal);
}

// --- the server's side

const voxel::VoxelDefinition* PlayerBuilding::BlockInHand() const {
    const voxel::ItemDefinition* item = _player.combat().serverHandItem();
    return item ? item->voxelType : nullptr;  // a block item, or a torch placed as a block
}

float PlayerBuilding::Reach() const {
    const voxel::FirstPersonController* fpc = _player.body().firstPerson();
    return (fpc ? fpc->crosshairRange : voxel::FirstPersonController{}.crosshairRange) + BUILD_REACH_MARGIN;
}

const char* PlayerBuilding::RuleRefusal(const glm::vec3& position, const std::string& typeName) const {
    const voxel::VoxelWorld* world = _player.world();
    const voxel::VoxelDefinition* inHand = BlockInHand();
    const voxel::VoxelDefinition* type = world ? world->content().Voxel(typeName) : nullptr;
    if (!world || !inHand || !type) return BuildRules::NOT_THE_BLOCK_IN_HAND;
    bool replacing = false;
    return BuildRules::Refusal(*world, *inHand, glm::dvec3(position) - Pivot(*world), *type, replacing);
}

bool PlayerBuilding::Overlaps(const glm::vec3& position, const std::string& typeName, std::int32_t textureRotation) const {
    const voxel::VoxelWorld* world = _player.world();
    const voxel::VoxelDefinition* inHand = BlockInHand();
    const voxel::VoxelDefinition* type = world ? world->content().Voxel(typeName) : nullptr;
    if (!world || !inHand || !type) return false;
    const glm::dvec3 at = glm::dvec3(position) - Pivot(*world);
    bool replacing = false;
    if (BuildRules::Refusal(*world, *inHand, at, *type, replacing) || replacing) return false;
    // The builder's own body is its client's to test, where it is now: the server's copy of it
    // follows a pose behind.
    return world->VoxelOverlapsObjects(voxel::VoxelWorld::SnapToCell(at), type, textureRotation, &_player.transform());
}

void PlayerBuilding::Place(const glm::vec3& position, const std::string& typeName, float amount, std::int32_t textureRotation) {
    voxel::VoxelWorld* world = _player.world();
    const voxel::VoxelDefinition* type = world ? world->content().Voxel(typeName) : nullptr;
    if (!type) return;
    _player.combat().SpendCooldown(false);
    if (!world->buildMode)
        if (const voxel::ItemDefinition* block = _player.combat().serverHandItem()) _player.serverInventory().Take(block, 1);
    voxel::PlaceOptions options;
    options.playSound = false;
    options.tint = voxel::WHITE_TINT;
    options.amount = amount;
    options.textureRotation = textureRotation;
    options.refresh = true;
    world->PlaceVoxel(glm::dvec3(position) - Pivot(*world), type, options);
}

// --- any copy

void PlayerBuilding::DamageVoxel(const glm::vec3& chunkPosition, int voxelIndex, const glm::vec3& voxelCenter,
                                 const glm::vec3& normal, const glm::vec3& point, int damage, bool isClient) {
    voxel::VoxelWorld* world = _player.world();
    if (!world || voxelIndex < 0 || voxelIndex >= voxel::CHUNK_VOLUME) return;
    const glm::dvec3 pivot = Pivot(*world);
    voxel::Chunk* chunk = world->GetChunk(voxel::ChunkCoord::OfPosition(glm::dvec3(chunkPosition) - pivot));
    if (!chunk || !chunk->generated) return;
    const voxel::VoxelTypeId typeId = chunk->TypeAt(voxelIndex);
    const voxel::VoxelDefinition* type = typeId == voxel::EMPTY_VOXEL ? nullptr : world->content().Voxel(typeId);
    if (!type) return;
    const voxel::VoxelHitInfo hit =
        voxel::VoxelHitInfo::OnVoxel(*chunk, voxelIndex, glm::dvec3(voxelCenter) - pivot, glm::dvec3(point) - pivot, normal);
    if (isClient) {
        world->ShowVoxelDamage(hit, damage);
        return;
    }
    // The server's edit, on a host and on a dedicated server alike: its networked drop is the only
    // item a broken voxel leaves, the clients show the chips, and the changed chunk reaches them.
    voxel::EditEffects effects;
    effects.dropItems = false;
    effects.particles = false;
    effects.sound = false;
    world->DamageVoxel(hit, damage, effects);
}

}  // namespace qs::game
