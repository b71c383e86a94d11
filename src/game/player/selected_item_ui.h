// One slot view of an inventory entry: the item's icon tinted with its colour, its quantity, its
// title where the view has a name text, and a border shown while the entry is the inventory's
// selected one. Alone it is the HUD's card of the item in hand; the inventory panel's slots and
// the quick bar derive from it.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "voxel/player_inventory.h"

#include <string>

namespace qs {
class Runtime;
}
namespace qs::ui {
class RawImage;
class Text;
}  // namespace qs::ui
namespace qs::voxel {
class VoxelPlayer;
}

namespace qs::game {

class SelectedItemUI : public Component {
public:
    static constexpr int DEFAULT_INDEX = -1;

    // The title a player reads for an item, in the current language: a block's title, else the
    // item's own name, through the localisation table where it has the text.
    static std::string Title(Runtime& runtime, const voxel::ItemDefinition& item);

    voxel::InventoryEntry Item;  // the empty entry when nothing is shown
    Handle<ui::Text> _quantity;
    Handle<ui::RawImage> _image;
    Handle<ui::Text> _selectedItemName;   // may be absent
    Handle<GameObject> _selectedBorder;   // may be absent
    // Whose inventory the view shows (for its index and the selection).
    Handle<voxel::VoxelPlayer> owner;

    bool IsEmpty() const { return Item.IsEmpty(); }
    void Toggle(bool state);
    virtual void SetData(const voxel::InventoryEntry& entry);
    // Shows the border exactly while this view's entry is the selected one.
    void CheckSelected();
    virtual void SetDefault();
    // The index of the first inventory entry of this view's item; -1 when empty or not carried.
    int GetItemIndex() const;
    voxel::PlayerInventory* inventory() const;

protected:
    int Index() const { return GetItemIndex(); }
};

}  // namespace qs::game
