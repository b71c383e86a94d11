// The inventory kept between games: the preference "Inventory" holds one JSON object whose
// members are item names with whole quantities, in the order the items first occur. A
// continued game starts with it; a new game, or one whose stored inventory is unreadable,
// starts with the initial items.
#pragma once

#include "game/player/server_inventory.h"
#include "voxel/player_inventory.h"

#include <string>
#include <vector>

namespace qs {
class Log;
class Preferences;
}  // namespace qs
namespace qs::voxel {
class ContentCatalogue;
}

namespace qs::game {

struct SaveAndLoadingInventory {
    static constexpr const char* SaveKeyInventory = "Inventory";

    // The totals of `entries` by item name, as the stored JSON text.
    static std::string Encode(const std::vector<voxel::InventoryEntry>& entries);
    static void Save(Preferences& prefs, const std::vector<voxel::InventoryEntry>& entries);
    // The stored inventory's items the catalogue has (the others skipped); `initialItems` when
    // nothing usable is stored.
    static std::vector<InventoryItemSetting> Loading(const Preferences& prefs, const voxel::ContentCatalogue& content,
                                                     const std::vector<InventoryItemSetting>& initialItems, Log& log);
};

}  // namespace qs::game
