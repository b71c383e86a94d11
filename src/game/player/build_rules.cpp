#include "game/player/build_rules.h"

#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {
namespace {

const voxel::VoxelDefinition* Promotion(const voxel::VoxelWorld& world, const voxel::VoxelDefinition& type) {
    return type.promotesTo.empty() ? nullptr : world.content().Voxel(type.promotesTo);
}

bool Opaque(const voxel::VoxelDefinition* type) { return type && type->opacity >= BuildRules::NEIGHBOUR_OPACITY; }

}  // namespace

int BuildRules::TextureRotationFacing(const voxel::VoxelDefinition& type, const glm::vec3& forward) {
    if (!type.placeFacingPlayer || !type.SupportsTextureRotation()) return 0;
    if (std::abs(forward.x) > std::abs(forward.z)) return forward.x > 0 ? 1 : 3;
    return forward.z < 0 ? 2 : 0;
}

std::optional<Placement> BuildRules::Choose(const voxel::VoxelWorld& world, const voxel::VoxelDefinition& inHand,
                                            const voxel::VoxelHitInfo& crosshair, const glm::dvec3& camera,
                                            const glm::vec3& forward) {
    const bool onBlock = crosshair.isOnBlock();
    const voxel::VoxelDefinition* T =
        onBlock ? (crosshair.voxel ? crosshair.voxel : world.GetVoxelDefinition(crosshair.voxelCenter)) : nullptr;
    Placement p;
    p.type = &inHand;
    if (!onBlock && inHand.IsWater()) {
        p.cell = voxel::VoxelWorld::SnapToCell(camera + glm::dvec3(forward) * WATER_PLACE_DISTANCE);
    } else {
        if (!onBlock) return std::nullopt;
        p.cell = voxel::VoxelWorld::SnapToCell(crosshair.voxelCenter);
        if (Opaque(T)) p.cell += glm::dvec3(crosshair.normal);
        if (crosshair.normal.y > TOP_FACE_NORMAL_Y) {
            if (!T || T->renderType == voxel::RenderType::CrossedQuad) return std::nullopt;
            if (T->IsWater() && !inHand.IsWater()) return std::nullopt;
        }
        if (T == &inHand)
            if (const voxel::VoxelDefinition* promoted = Promotion(world, inHand)) {
                p.cell = voxel::VoxelWorld::SnapToCell(crosshair.voxelCenter);
                p.type = promoted;
                p.replacing = true;
            }
    }
    p.textureRotation = TextureRotationFacing(*p.type, forward);
    return p;
}

const char* BuildRules::Refusal(const voxel::VoxelWorld& world, const voxel::VoxelDefinition& inHand,
                                const glm::dvec3& at, const voxel::VoxelDefinition& type, bool& replacing) {
    const glm::dvec3 cell = voxel::VoxelWorld::SnapToCell(at);
    const voxel::VoxelDefinition* there = world.GetVoxelDefinition(cell);
    replacing = false;
    if (&type != &inHand) {
        // Only a promotion places another type than the one in hand, and only onto its own kind.
        if (Promotion(world, inHand) != &type) return NOT_THE_BLOCK_IN_HAND;
        if (there != &inHand) return CELL_TAKEN;
        replacing = true;
        return nullptr;
    }
    // A block goes into an empty cell or one whose voxel it may be built into (leaves, plants,
    // water); a solid one only its promotion may change.
    if (Opaque(there)) return CELL_TAKEN;
    // Into an empty cell only against a solid neighbour, as the crosshair's face gives it;
    // water alone may be poured into thin air.
    if (!there && !inHand.IsWater()) {
        static const glm::dvec3 faces[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        bool against = false;
        for (const glm::dvec3& f : faces) against = against || Opaque(world.GetVoxelDefinition(cell + f));
        if (!against) return NOTHING_TO_BUILD_ON;
    }
    return nullptr;
}

}  // namespace qs::game
