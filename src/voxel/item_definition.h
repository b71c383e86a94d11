// An item of the content set: a block item (one per voxel type) or a tool, weapon, or other
// thing a player carries, with named properties the game reads by key with a default.
#pragma once

#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qs {
class Log;
}  // namespace qs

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
    // Where a property unfit for what its reader asks is reported: the log of the catalogue that
    // holds this item, which outlives it. None: such a property gives its default silently.
    Log* log = nullptr;

    bool HasProperty(std::string_view key) const { return properties.find(key) != properties.end(); }
    // A missing key gives `fallback`. So does a value that is not a number of the field's range
    // (a fraction, 2.5, for a whole number; 1e300 for a float; a word), with an error line naming
    // the content file and the key, once per key.
    float GetFloat(std::string_view key, float fallback) const;
    int GetInt(std::string_view key, int fallback) const;
    std::string GetString(std::string_view key, const std::string& fallback = {}) const;

private:
    void ReportUnfit(std::string_view key, const std::string& text, const char* wanted, const std::string& fallback) const;
    mutable std::set<std::string, std::less<>> _reported;  // keys already reported
};

}  // namespace qs::voxel
