// Where a block may go: the rules the owner's client follows to choose a cell from what its
// crosshair hits, and that the server checks again on the cell and block a client asks for, so
// a client that skips them places nothing it could not have placed by playing.
#pragma once

#include <glm/vec3.hpp>

#include <optional>

namespace qs::voxel {
struct VoxelDefinition;
struct VoxelHitInfo;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

struct Placement {
    glm::dvec3 cell{0};  // centre of the cell, in world coordinates
    const voxel::VoxelDefinition* type = nullptr;
    bool replacing = false;  // a promotion: the block turns the one in the cell into another
    int textureRotation = 0;  // quarter turns about the vertical
};

class BuildRules {
public:
    static constexpr int NEIGHBOUR_OPACITY = 6;          // a voxel this opaque is built against, not into
    static constexpr double WATER_PLACE_DISTANCE = 3;    // metres ahead of the camera water goes into thin air
    static constexpr float TOP_FACE_NORMAL_Y = 0.9f;

    // The owner's choice: where `inHand` goes for the crosshair hit `crosshair`, seen from
    // `camera` looking along `forward`; none when nothing is placed. The overlap test is the
    // caller's, because only it knows the sound to play when it fails.
    static std::optional<Placement> Choose(const voxel::VoxelWorld& world, const voxel::VoxelDefinition& inHand,
                                           const voxel::VoxelHitInfo& crosshair, const glm::dvec3& camera,
                                           const glm::vec3& forward);
    static int TextureRotationFacing(const voxel::VoxelDefinition& type, const glm::vec3& forward);

    // The server's check of a placement of `type` at the cell of `at` with `inHand` held: why it
    // could not come from Choose, or null when it could. `replacing` tells a promotion.
    static const char* Refusal(const voxel::VoxelWorld& world, const voxel::VoxelDefinition& inHand,
                               const glm::dvec3& at, const voxel::VoxelDefinition& type, bool& replacing);
    // The lines of Refusal.
    static constexpr const char* NOT_THE_BLOCK_IN_HAND = "not the block in hand";
    static constexpr const char* CELL_TAKEN = "the cell holds a block that may not be replaced";
    static constexpr const char* NOTHING_TO_BUILD_ON = "no block to build against";
};

}  // namespace qs::game
