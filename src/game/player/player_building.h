// Building and voxel damage. The owner's client works out where a block goes (build_rules.h),
// spends it and asks the server, which checks the same rules on its own world, spends the block
// from what the server copy carries and places it. Voxel damage is the server's edit, which
// reaches every client as the changed chunk; each client shows the chips and sound of the hit.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace qs::voxel {
struct VoxelDefinition;
}

namespace qs::game {

class NetworkPlayer;

class PlayerBuilding {
public:
    static constexpr double HEAD_CLEARANCE_SQR = 0.25;  // squared metres: a block this close to the eye pushes it out
    static constexpr float BUILD_REACH_MARGIN = 2;      // metres beyond the crosshair's reach a placement may be

    explicit PlayerBuilding(NetworkPlayer& player) : _player(player) {}

    // The owner's primary attack with a block in hand.
    void Build();

    // --- the server's side
    // The block type in the server copy's hand, or null.
    const voxel::VoxelDefinition* BlockInHand() const;
    // Why a placement of `typeName` at `position` (scene coordinates) breaks the building rules
    // on this copy's world, or null.
    const char* RuleRefusal(const glm::vec3& position, const std::string& typeName) const;
    // Whether the placement would overlap a body or an object.
    bool Overlaps(const glm::vec3& position, const std::string& typeName, std::int32_t textureRotation) const;
    // Metres from the eye a placement may be.
    float Reach() const;
    // A placement that passed the call table's checks.
    void Place(const glm::vec3& position, const std::string& typeName, float amount, std::int32_t textureRotation);

    // Any copy of the world.
    void DamageVoxel(const glm::vec3& chunkPosition, int voxelIndex, const glm::vec3& voxelCenter, const glm::vec3& normal,
                     const glm::vec3& point, int damage, bool isClient);

private:
    NetworkPlayer& _player;
};

}  // namespace qs::game
