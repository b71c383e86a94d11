// A voxel type of the content set: how it is drawn, how much light it stops or gives, how hard it is to
// break, and what placing and breaking it does. Loaded from assets/voxel/voxels.json.
#pragma once

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {

enum class RenderType : std::uint8_t { Empty = 0, Opaque, Cutout, Transparent, Water, CrossedQuad };

// Type id 0 is reserved for "no voxel"; ids of real types start at 1 and fit in 10 bits.
using VoxelTypeId = std::uint16_t;
constexpr VoxelTypeId EMPTY_VOXEL = 0;
constexpr VoxelTypeId MAX_VOXEL_TYPES = 1024;
// The content holds at most this many types, so that any chunk, whatever players build in it,
// fits the raw format's palette of 64 entries (these and "no voxel") and can always be sent
// and saved.
constexpr std::size_t MAX_CONTENT_VOXEL_TYPES = 63;

struct VoxelDefinition {
    std::string name;
    std::string title;  // shown to players; the name when the content gives none
    VoxelTypeId id = EMPTY_VOXEL;
    RenderType renderType = RenderType::Opaque;
    int opacity = 15;              // 0 (clear) to 15 (blocks all light)
    int light = 0;                 // light level it gives off, 0 (none) to 15 (a torch: 14)
    int resistancePoints = 10;     // damage needed to break it
    bool collectable = true;       // breaking it leaves an item
    std::string promotesTo;        // placing this type onto itself turns it into this one
    VoxelTypeId promotesToId = EMPTY_VOXEL;
    bool placeFacingPlayer = false;
    std::string dropItem;          // item left instead of the block itself; empty: the block item
    std::vector<std::string> textures;
    std::string icon;
    std::string buildSound, pickupSound, destructionSound;
    glm::vec4 tint{1, 1, 1, 1};

    // Cubes can be turned about the vertical; plants and liquids look the same either way.
    bool SupportsTextureRotation() const {
        return renderType == RenderType::Opaque || renderType == RenderType::Cutout ||
               renderType == RenderType::Transparent;
    }
    // Bodies stand on it; water and plants let them through.
    bool IsSolid() const {
        return renderType == RenderType::Opaque || renderType == RenderType::Cutout ||
               renderType == RenderType::Transparent;
    }
    bool IsWater() const { return renderType == RenderType::Water; }
};

const char* RenderTypeName(RenderType t);

}  // namespace qs::voxel
