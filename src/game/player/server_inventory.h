// What the server copy of a player carries: the truth every drop, throw, placement, drink, arrow
// and bomb is taken from, and every pickup is added to. The owner's client keeps its own
// inventory for the panel and spends from it as it acts; when the server refuses what the
// client spent, it sends its record (Encode) and the client takes it over (Follow), so the two
// never drift apart for long.
#pragma once

#include "voxel/player_inventory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {
class ContentCatalogue;
struct ItemDefinition;
}  // namespace qs::voxel

namespace qs::game {

struct InventoryItemSetting {
    std::string item;  // item definition name
    float quantity = 1;
};

class ServerInventory {
public:
    // A new game's inventory, as the owner's client loads it.
    void Fill(const voxel::ContentCatalogue& content, const std::vector<InventoryItemSetting>& items);
    float Quantity(const voxel::ItemDefinition* item) const { return _items.GetItemQuantity(item); }
    bool Holds(const voxel::ItemDefinition* item) const { return Quantity(item) > 0; }
    // Takes `amount` (or what is left, when less); false, taking nothing, when none is held.
    bool Take(const voxel::ItemDefinition* item, float amount);
    void Add(const voxel::ItemDefinition* item, float amount) { _items.AddInventoryItem(item, amount); }
    // Carries exactly `entries` from now on (a host's own player continuing a saved game).
    void TakeOver(const std::vector<voxel::InventoryEntry>& entries);
    const std::vector<voxel::InventoryEntry>& entries() const { return _items.items(); }

    // The record for the owner: each entry's category, wire name and quantity.
    std::vector<std::uint8_t> Encode() const;
    // The owner's side: makes `local` hold what the encoded record holds, keeping the order of
    // the entries it already has and their selection where they stay. False (and `local`
    // unchanged) when the record is malformed.
    static bool Follow(const std::vector<std::uint8_t>& record, const voxel::ContentCatalogue& content,
                       voxel::PlayerInventory& local);

private:
    voxel::PlayerInventory _items;
};

}  // namespace qs::game
