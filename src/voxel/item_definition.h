// An item of the content set: a block item (one per voxel type) or a tool, weapon, or other
// thing a player carries, with named properties the game reads by key with a default.
#pragma once

#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace qs::voxel {

struct VoxelDefinition;

// Values travel on the wire as 32-bit integers.
enum class ItemCategory : std::int32_t { Voxel = 0, Torch = 1, Model = 2, General = 10 };

struct ItemDefinition {
    std::string name;
    std::string title;
    ItemCategory category = ItemCategory::General;
    const VoxelDefinition* voxelType = nullptr;  // block items, and a torch placed as a block
    std::string icon;
    glm::vec4 color{1, 1, 1, 1};
    std::string worldTemplate;      // object template of the item lying in the world
    std::string handModelTemplate;  // object template shown in the hand
    std::string useSound, pickupSound;
    std::map<std::string, std::string, std::less<>> properties;  // as written in the content

    bool HasProperty(std::string_view key) const { return properties.find(key) != properties.end(); }
    // A missing key or a value that is not a number gives `fallback`.
    float GetFloat(std::string_view key, float fallback) const;
    int GetInt(std::string_view key, int fallback) const;
    std::string GetString(std::string_view key, const std::string& fallback = {}) const;
};

}  // namespace qs::voxel
