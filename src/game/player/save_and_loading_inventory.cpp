#include "game/player/save_and_loading_inventory.h"

#include "engine/log.h"
#include "engine/preferences.h"
#include "voxel/content_catalogue.h"
#include "voxel/item_definition.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace qs::game {

std::string SaveAndLoadingInventory::Encode(const std::vector<voxel::InventoryEntry>& entries) {
    nlohmann::ordered_json totals = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, double>> sums;
    for (const voxel::InventoryEntry& e : entries) {
        if (e.IsEmpty() || !(e.quantity > 0)) continue;
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == e.item->name; });
        if (it == sums.end()) sums.emplace_back(e.item->name, e.quantity);
        else it->second += e.quantity;
    }
    for (const auto& [name, sum] : sums) {
        const double whole = std::floor(sum + 1e-4);  // 2.7 and 3.2 of one item keep 5
        if (whole >= 1) totals[name] = static_cast<std::int64_t>(std::min(whole, 2147483647.0));
    }
    return totals.dump();
}

void SaveAndLoadingInventory::Save(Preferences& prefs, const std::vector<voxel::InventoryEntry>& entries) {
    prefs.SetString(SaveKeyInventory, Encode(entries));
}

std::vector<InventoryItemSetting> SaveAndLoadingInventory::Loading(const Preferences& prefs,
                                                                   const voxel::ContentCatalogue& content,
                                                                   const std::vector<InventoryItemSetting>& initialItems,
                                                                   Log& log) {
    const std::string text = prefs.GetString(SaveKeyInventory, "");
    if (text.empty()) return initialItems;
    const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log.Warning("The stored inventory is not readable; the initial items are given instead");
        return initialItems;
    }
    std::vector<InventoryItemSetting> items;
    for (const auto& [name, value] : doc.items()) {
        if (!value.is_number() || !content.Item(name)) continue;
        const double q = value.get<double>();
        if (!std::isfinite(q) || q < 1 || q > std::numeric_limits<std::int32_t>::max()) continue;
        items.push_back({name, static_cast<float>(std::floor(q))});
    }
    return items;
}

}  // namespace qs::game
