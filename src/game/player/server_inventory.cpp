#include "game/player/server_inventory.h"

#include "net/network_reader.h"
#include "net/network_writer.h"
#include "voxel/content_catalogue.h"
#include "voxel/item_definition.h"

#include <map>
#include <utility>

namespace qs::game {
namespace {

constexpr std::uint16_t MAX_ENTRIES = 1024;

// On the wire a block item goes by its voxel type's name, any other item by its own.
std::string WireName(const voxel::ItemDefinition& item) {
    return item.category == voxel::ItemCategory::Voxel && item.voxelType ? item.voxelType->name : item.name;
}

}  // namespace

void ServerInventory::Fill(const voxel::ContentCatalogue& content, const std::vector<InventoryItemSetting>& items) {
    _items.Clear();
    for (const InventoryItemSetting& s : items)
        if (const voxel::ItemDefinition* item = content.Item(s.item)) _items.AddInventoryItem(item, s.quantity);
}

void ServerInventory::TakeOver(const std::vector<voxel::InventoryEntry>& entries) {
    _items.Clear();
    for (const voxel::InventoryEntry& e : entries) _items.AddInventoryItem(e.item, e.quantity);
}

bool ServerInventory::Take(const voxel::ItemDefinition* item, float amount) {
    const float held = Quantity(item);
    if (held <= 0 || !(amount > 0)) return false;
    return _items.ConsumeItem(item, std::min(amount, held));
}

std::vector<std::uint8_t> ServerInventory::Encode() const {
    net::NetworkWriter w;
    w.WriteNumber<std::uint16_t>(static_cast<std::uint16_t>(std::min<std::size_t>(entries().size(), MAX_ENTRIES)));
    std::size_t n = 0;
    for (const voxel::InventoryEntry& e : entries()) {
        if (n++ == MAX_ENTRIES) break;
        w.WriteNumber<std::int32_t>(static_cast<std::int32_t>(e.item->category));
        w.WriteString(WireName(*e.item));
        w.WriteNumber<float>(e.quantity);
    }
    return w.Release();
}

bool ServerInventory::Follow(const std::vector<std::uint8_t>& record, const voxel::ContentCatalogue& content,
                             voxel::PlayerInventory& local) {
    net::NetworkReader r(record);
    const auto count = r.ReadNumber<std::uint16_t>();
    std::map<const voxel::ItemDefinition*, float> wanted;
    std::vector<const voxel::ItemDefinition*> order;
    for (std::uint16_t i = 0; i < count && r.ok(); ++i) {
        const auto category = static_cast<voxel::ItemCategory>(r.ReadNumber<std::int32_t>());
        const std::string name = r.ReadString();
        const float quantity = r.ReadNumber<float>();
        const voxel::ItemDefinition* item = content.Item(category, name);
        if (!r.ok() || !item || !(quantity > 0)) continue;
        if (!wanted.count(item)) order.push_back(item);
        wanted[item] += quantity;
    }
    if (r.failed() || !r.AtEnd()) return false;
    // Entries the server does not hold go first, so removing them cannot shift the others' order.
    std::vector<voxel::InventoryEntry> had = local.items();
    for (const voxel::InventoryEntry& e : had)
        if (!wanted.count(e.item)) local.ConsumeItem(e.item, e.quantity);
    for (const voxel::ItemDefinition* item : order) {
        const float difference = wanted[item] - local.GetItemQuantity(item);
        if (difference > 0)
            local.AddInventoryItem(item, difference);
        else if (difference < 0)
            local.ConsumeItem(item, -difference);
    }
    return true;
}

}  // namespace qs::game
