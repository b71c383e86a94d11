// The local player's inventory: entries of item and float quantity in the order they were first
// added, a selected entry whose change raises selectionChanged, a quick bar, and the hit range,
// damage and delay of whatever is in hand (written by the game when the hand item changes).
#pragma once

#include "engine/event.h"

#include <cstdint>
#include <vector>

namespace qs::voxel {

struct ItemDefinition;

struct InventoryEntry {
    const ItemDefinition* item = nullptr;  // none: the empty entry
    float quantity = 0;
    bool IsEmpty() const { return item == nullptr; }
    bool SameItem(const InventoryEntry& o) const { return item == o.item; }
};

class PlayerInventory {
public:
    const std::vector<InventoryEntry>& items() const { return _items; }
    int count() const { return static_cast<int>(_items.size()); }

    // Adds to the entry of that item, or appends one. A missing item or an amount that is not a
    // positive number adds nothing and answers false.
    bool AddInventoryItem(const ItemDefinition* item, float amount);
    // Takes one unit (or what is left, when less) of the selected entry; an entry that reaches 0
    // is removed and the selection cleared. False when nothing is selected.
    bool ConsumeItem();
    bool ConsumeItem(const ItemDefinition* item, float amount);
    float GetItemQuantity(const ItemDefinition* item) const;
    int IndexOf(const ItemDefinition* item) const;
    // The selected entry, or the empty one.
    InventoryEntry GetSelectedItem() const;
    void Clear();

    int selectedItemIndex() const { return _selected; }
    // -1 clears the selection; an index outside the entries is refused. Raises selectionChanged
    // (new, previous) whenever the index changes.
    bool SetSelectedItemIndex(int index);
    void UnSelectItem() { SetSelectedItemIndex(-1); }
    bool isSelected = false;

    // Quick bar: items by slot, up to maxQuickItems.
    int maxQuickItems() const { return static_cast<int>(_quick.size()); }
    void SetMaxQuickItems(int count);
    bool SetQuickItem(int slot, const ItemDefinition* item);
    const ItemDefinition* QuickItem(int slot) const;

    // Counts every change of the entries, the selection or the quick bar, so whoever shows the
    // inventory redraws it when the count moves, whoever changed it.
    std::uint64_t revision() const { return _revision; }

    float hitRange = 3;     // units
    float hitDamage = 20;   // points
    float hitDelay = 0.5f;  // seconds between primary attacks

    qs::Event<int, int> selectionChanged;  // (selected, previous)

private:
    void RemoveAt(int index);

    std::vector<InventoryEntry> _items;
    std::vector<const ItemDefinition*> _quick;
    int _selected = -1;
    std::uint64_t _revision = 0;
};

}  // namespace qs::voxel
