#include "voxel/player_inventory.h"

#include <cmath>

namespace qs::voxel {

bool PlayerInventory::AddInventoryItem(const ItemDefinition* item, float amount) {
    if (!item || !(amount > 0) || !std::isfinite(amount)) return false;
    int i = IndexOf(item);
    if (i >= 0) _items[i].quantity += amount;
    else _items.push_back({item, amount});
    ++_revision;
    return true;
}

int PlayerInventory::IndexOf(const ItemDefinition* item) const {
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].item == item) return static_cast<int>(i);
    return -1;
}

float PlayerInventory::GetItemQuantity(const ItemDefinition* item) const {
    int i = IndexOf(item);
    return i >= 0 ? _items[i].quantity : 0;
}

InventoryEntry PlayerInventory::GetSelectedItem() const {
    return _selected >= 0 && _selected < count() ? _items[_selected] : InventoryEntry{};
}

bool PlayerInventory::ConsumeItem() {
    if (_selected < 0 || _selected >= count()) return false;
    return ConsumeItem(_items[_selected].item, 1);
}

bool PlayerInventory::ConsumeItem(const ItemDefinition* item, float amount) {
    int i = IndexOf(item);
    if (i < 0 || !(amount > 0)) return false;
    _items[i].quantity -= amount;
    ++_revision;
    if (_items[i].quantity <= 1e-6f) RemoveAt(i);
    return true;
}

// `index` must name an existing entry, as it is not checked here. With entry 3 selected, removing
// entry 1 reports a change from 3 to 2.
void PlayerInventory::RemoveAt(int index) {
    _items.erase(_items.begin() + index);
    if (_selected == index) {
        isSelected = false;
        SetSelectedItemIndex(-1);
    } else if (_selected > index) {
        // The same entry moved one place up; its index follows it.
        SetSelectedItemIndex(_selected - 1);
    }
}

void PlayerInventory::Clear() {
    _items.clear();
    ++_revision;
    isSelected = false;
    SetSelectedItemIndex(-1);
}

bool PlayerInventory::SetSelectedItemIndex(int index) {
    if (index < -1 || index >= count()) return false;
    if (index == _selected) return true;
    int previous = _selected;
    _selected = index;
    ++_revision;
    if (index < 0) isSelected = false;
    selectionChanged.Invoke(index, previous);
    return true;
}

void PlayerInventory::SetMaxQuickItems(int count) {
    if (count < 0) count = 0;
    _quick.resize(static_cast<std::size_t>(count), nullptr);
    ++_revision;
}

bool PlayerInventory::SetQuickItem(int slot, const ItemDefinition* item) {
    if (slot < 0 || slot >= maxQuickItems()) return false;
    _quick[slot] = item;
    ++_revision;
    return true;
}

const ItemDefinition* PlayerInventory::QuickItem(int slot) const {
    return slot >= 0 && slot < maxQuickItems() ? _quick[slot] : nullptr;
}

}  // namespace qs::voxel
