#include "game/player/save_and_loading_inventory.h"

#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "voxel/content_catalogue.h"
#include "voxel/item_definition.h"
#include "voxel/player_inventory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {
namespace {

// A stored value as a quantity: a whole number (3 or 3.0) from 1 to the most a store holds.
std::optional<long long> StoredQuantity(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned() || value.is_number_integer()) {
        const auto v = value.is_number_unsigned() ? static_cast<long double>(value.get<std::uint64_t>())
                                                  : static_cast<long double>(value.get<std::int64_t>());
        if (v < 1 || v > SaveAndLoadingInventory::MAX_STORED_QUANTITY) return std::nullopt;
        return static_cast<long long>(v);
    }
    if (!value.is_number_float()) return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v != std::trunc(v) || v < 1 || v > SaveAndLoadingInventory::MAX_STORED_QUANTITY) return std::nullopt;
    return static_cast<long long>(v);
}

// What a line shows of a stored value: its JSON text, cut short when long.
std::string Shown(const nlohmann::ordered_json& value) {
    constexpr std::size_t MOST = 40;
    std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (text.size() > MOST) text = text.substr(0, MOST) + "...";
    return text;
}

}  // namespace

void SaveAndLoadingInventory::LoadQuickItems(const voxel::ContentCatalogue& content, voxel::PlayerInventory& inventory,
                                             const std::vector<InventoryItemSetting>& quickItems) {
    inventory.SetMaxQuickItems(static_cast<int>(quickItems.size()));
    for (std::size_t i = 0; i < quickItems.size(); ++i) inventory.SetQuickItem(static_cast<int>(i), content.Item(quickItems[i].item));
}

void SaveAndLoadingInventory::LoadInitial(const voxel::ContentCatalogue& content, voxel::PlayerInventory& inventory,
                                          const std::vector<InventoryItemSetting>& quickItems,
                                          const std::vector<InventoryItemSetting>& initialItems) {
    for (const InventoryItemSetting& s : initialItems)
        if (const voxel::ItemDefinition* item = content.Item(s.item)) inventory.AddInventoryItem(item, s.quantity);
    LoadQuickItems(content, inventory, quickItems);
}

void SaveAndLoadingInventory::Loading(Runtime& runtime, voxel::PlayerInventory& inventory,
                                      const std::vector<InventoryItemSetting>& quickItems,
                                      const std::vector<InventoryItemSetting>& initialItems) {
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(runtime);
    const std::string stored = runtime.prefs().GetString(SaveKeyInventory, "");
    const std::optional<StoredItems> items = stored.empty() ? std::nullopt : Decode(stored, runtime.log());
    if (!items) {
        if (!stored.empty()) runtime.log().Warning("The stored inventory is not an inventory; the initial items are loaded");
        LoadInitial(content, inventory, quickItems, initialItems);
        return;
    }
    for (const auto& [name, quantity] : *items) {
        if (const voxel::ItemDefinition* item = content.Item(name))
            inventory.AddInventoryItem(item, static_cast<float>(quantity));
        else
            runtime.log().Warning("The stored inventory names an unknown item {}; skipped", Shown(nlohmann::ordered_json(name)));
    }
    LoadQuickItems(content, inventory, quickItems);
}

std::string SaveAndLoadingInventory::Encode(const std::vector<voxel::InventoryEntry>& entries) {
    nlohmann::ordered_json totals = nlohmann::ordered_json::object();
    for (const voxel::InventoryEntry& e : entries) {
        if (!e.item) continue;
        // Cut toward zero, and never past what a store may hold, before any cast.
        const double whole = std::isfinite(e.quantity) ? std::trunc(static_cast<double>(e.quantity)) : 0.0;
        const long long quantity = static_cast<long long>(std::clamp(whole, 0.0, static_cast<double>(MAX_STORED_QUANTITY)));
        auto it = totals.find(e.item->name);
        if (it == totals.end())
            totals[e.item->name] = quantity;
        else
            *it = std::min(it->get<long long>() + quantity, MAX_STORED_QUANTITY);
    }
    return totals.dump();
}

std::optional<SaveAndLoadingInventory::StoredItems> SaveAndLoadingInventory::Decode(std::string_view text, Log& log) {
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    StoredItems out;
    constexpr int MOST_LINES = 5;  // bad members told one by one; the rest are counted
    int bad = 0;
    std::size_t seen = 0;
    for (const auto& [name, value] : doc.items()) {
        if (seen++ == MAX_STORED_MEMBERS) {
            log.Warning("The stored inventory holds more than {} members; the rest is skipped", MAX_STORED_MEMBERS);
            break;
        }
        const std::optional<long long> quantity = StoredQuantity(value);
        if (!quantity) {
            if (++bad <= MOST_LINES)
                log.Warning("The stored inventory's {} is {}, not a whole number from 1 to {}; skipped",
                            Shown(nlohmann::ordered_json(name)), Shown(value), MAX_STORED_QUANTITY);
            continue;
        }
        out.emplace_back(name, *quantity);
    }
    if (bad > MOST_LINES) log.Warning("... and {} more bad members of the stored inventory skipped", bad - MOST_LINES);
    return out;
}

void SaveAndLoadingInventory::Save(Runtime& runtime, const std::vector<voxel::InventoryEntry>& entries) {
    runtime.prefs().SetString(SaveKeyInventory, Encode(entries));
}

}  // namespace qs::game
