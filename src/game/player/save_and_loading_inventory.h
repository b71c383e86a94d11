// The inventory kept between games under the preference "Inventory": a JSON object whose members
// are item definition names in the order they first occur, each with its whole quantity
// ({"Planks":12,"Bomb":1}). A new world starts from the template's initial items; a continued
// one from the stored text, or from the initial items when there is none that can be read.
//
// Only the process that serves the world keeps it: a host's own player. A client of someone
// else's server carries what that server gives it (the initial items, as the server copy does),
// whatever an earlier game of its own left stored.
#pragma once

#include "game/player/server_inventory.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs {
class Log;
class Runtime;
}  // namespace qs
namespace qs::voxel {
class ContentCatalogue;
class PlayerInventory;
}  // namespace qs::voxel

namespace qs::game {

class SaveAndLoadingInventory {
public:
    static constexpr const char* SaveKeyInventory = "Inventory";
    // A stored quantity above this (or below 1, or not whole) is not something a game leaves
    // behind: that member is skipped.
    static constexpr long long MAX_STORED_QUANTITY = 100000;
    static constexpr std::size_t MAX_STORED_MEMBERS = 1024;

    using StoredItems = std::vector<std::pair<std::string, long long>>;

    // The initial items in list order, then the quick bar from `quickItems`.
    static void LoadInitial(const voxel::ContentCatalogue& content, voxel::PlayerInventory& inventory,
                            const std::vector<InventoryItemSetting>& quickItems,
                            const std::vector<InventoryItemSetting>& initialItems);
    // The stored inventory when it can be read (an item the content lacks, and a bad member, are
    // skipped with a line), else the initial items; then the quick bar.
    static void Loading(Runtime& runtime, voxel::PlayerInventory& inventory, const std::vector<InventoryItemSetting>& quickItems,
                        const std::vector<InventoryItemSetting>& initialItems);
    // Stores `entries` under "Inventory".
    static void Save(Runtime& runtime, const std::vector<voxel::InventoryEntry>& entries);

    // The stored text of `entries`: per name, the sum of the quantities cut toward zero.
    static std::string Encode(const std::vector<voxel::InventoryEntry>& entries);
    // The members of a stored text in order; nothing when it is not a JSON object. Bad members
    // are left out, each with a warning on `log`.
    static std::optional<StoredItems> Decode(std::string_view text, Log& log);

private:
    static void LoadQuickItems(const voxel::ContentCatalogue& content, voxel::PlayerInventory& inventory,
                               const std::vector<InventoryItemSetting>& quickItems);
};

}  // namespace qs::game
