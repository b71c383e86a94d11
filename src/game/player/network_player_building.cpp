// Building: the owner works out where a block goes and asks the server to place it. Voxel damage
// is the server's edit, which reaches every client as the changed chunk; each client shows the
// chips and the sound of the hit on its own copy.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {
namespace {

constexpr int NEIGHBOUR_OPACITY = 6;  // a voxel this opaque is built against, not into
constexpr float WATER_PLACE_DISTANCE = 3;  // metres ahead of the camera water goes into thin air
// Picks out upward faces: on an axis-aligned block the top has a normal y of 1, the sides 0 and
// the underside -1.
constexpr float TOP_FACE_NORMAL_Y = 0.9f;
constexpr double HEAD_CLEARANCE_SQR = 0.25;  // squared metres: a block this close to the eye pushes it out

// The offset between scene and voxel world is horizontal, so y stays 0. Subtract it to go from
// scene to world, add it to go back.
glm::dvec3 Pivot(const voxel::VoxelWorld& world) { return {world.pivotOffset.x, 0, world.pivotOffset.z}; }

// Gives the quarter turn, 0 to 3, for the stronger horizontal axis of the view. A forward of (0.8,
// 0, -0.6) gives 1; when both are equally strong, z decides.
int TextureRotationFacing(const glm::vec3& forward) {
    if (std::abs(forward.x) > std::abs(forward.z)) return forward.x > 0 ? 1 : 3;
    return forward.z < 0 ? 2 : 0;
}

}  // namespace

void NetworkPlayer::Build() {
    if (!VPPlayer || !env || !cam) return;
    // This copy is taken before ConsumeItem, so the amount sent later is based on the quantity
    // held before the block was spent.
    const voxel::InventoryEntry selected = VPPlayer->GetSelectedItem();
    if (selected.IsEmpty()) return;
    const glm::dvec3 C = glm::dvec3(cam->position()) - Pivot(*env);
    const glm::vec3 F = cam->forward();
    if (selected.item->category == voxel::ItemCategory::General) {
        ThrowCurrentItem();
        return;
    }
    if (selected.item->category != voxel::ItemCategory::Voxel) return;

    const voxel::ContentCatalogue& content = env->content();
    const voxel::VoxelDefinition* V = selected.item->voxelType;
    if (!V) return;
    const voxel::VoxelHitInfo H = env->crosshairHit;
    const bool onBlock = H.isOnBlock();
    const voxel::VoxelDefinition* T = onBlock ? (H.voxel ? H.voxel : env->GetVoxelDefinition(H.voxelCenter)) : nullptr;
    const voxel::VoxelDefinition* W = V;
    glm::dvec3 P;
    bool replacing = false;
    if (!onBlock && V->IsWater()) {
        P = voxel::VoxelWorld::SnapToCell(C + glm::dvec3(F) * static_cast<double>(WATER_PLACE_DISTANCE));
    } else {
        if (!onBlock) return;
        P = voxel::VoxelWorld::SnapToCell(H.voxelCenter);
        // Against an opaque block the new one goes into the neighbouring cell, so a normal of (0,
        // 1, 0) moves it one up. A less opaque voxel gives up its own cell.
        if (T && T->opacity >= NEIGHBOUR_OPACITY) P += glm::dvec3(H.normal);
        if (H.normal.y > TOP_FACE_NORMAL_Y) {
            if (!T || T->renderType == voxel::RenderType::CrossedQuad) return;
            // Other blocks cannot be set on the surface of water, but water can be added to water.
            if (T->IsWater() && !V->IsWater()) return;
        }
        // Putting a type onto itself can turn the struck voxel into its promoted type. The target
        // then returns to the struck cell, undoing the shift along the normal above.
        if (T == V && !T->promotesTo.empty())
            if (const voxel::VoxelDefinition* promoted = content.Voxel(T->promotesTo)) {
                P = voxel::VoxelWorld::SnapToCell(H.voxelCenter);
                W = promoted;
                replacing = true;
            }
    }
    const int rotation = W->placeFacingPlayer && W->SupportsTextureRotation() ? TextureRotationFacing(F) : 0;
    // A promotion changes a cell that is already taken, so it skips the overlap test. The test
    // precedes ConsumeItem, so a refused block costs nothing.
    if (!replacing && env->VoxelOverlapsObjects(P, W, rotation)) {
        if (VPFPP) VPFPP->PlayCancelSound();
        return;
    }
    if (!env->buildMode) VPPlayer->ConsumeItem();
    // The cell goes back to scene coordinates because the server subtracts its own pivot. The
    // amount is capped at 1, the most the command table accepts.
    SendCommand(&NetworkPlayer::CmdPlaceVoxel, glm::vec3(P + Pivot(*env)), W->name, std::min(selected.quantity, 1.0f),
                static_cast<std::int32_t>(rotation));
    if (!W->buildSound.empty()) env->soundRequested.Invoke(voxel::SoundRequest{W->buildSound, P});
    // Both points are in world coordinates here. A block whose centre is under half a metre from
    // the camera moves the player one unit along the face normal.
    const glm::dvec3 toBlock = P - C;
    if (glm::dot(toBlock, toBlock) < HEAD_CLEARANCE_SQR) transform().Translate(H.normal);
}

void NetworkPlayer::DamageVoxel(const glm::vec3& chunkPosition, int voxelIndex, const glm::vec3& voxelCenter,
                                const glm::vec3& normal, const glm::vec3& point, int damage, bool isClient) {
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime());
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
