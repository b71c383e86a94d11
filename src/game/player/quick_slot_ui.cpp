#include "game/player/quick_slot_ui.h"

#include "engine/game_object.h"
#include "engine/ui/raw_image.h"

namespace qs::game {

void QuickSlotUI::Refresh() {
    voxel::PlayerInventory* inv = inventory();
    const voxel::ItemDefinition* item = inv ? inv->QuickItem(slot) : nullptr;
    if (!item) {
        SetDefault();
        return;
    }
    SelectedItemUI::SetData({item, inv->GetItemQuantity(item)});
    if (ui::RawImage* image = _image.Get(); image && Item.quantity <= 0) image->color.a *= DIMMED_ALPHA;
}

void QuickSlotUI::OnClick() {
    voxel::PlayerInventory* inv = inventory();
    if (!inv || IsEmpty()) return;
    const int index = Index();
    if (index < 0) return;  // run out: nothing to take in hand
    inv->SetSelectedItemIndex(index);
    inv->isSelected = true;
}

void QuickSlotUI::OnDrop(ui::PointerEventData& e) {
    voxel::PlayerInventory* inv = inventory();
    GameObject* dragged = e.pointerDrag.Get();
    if (!inv || !dragged) return;
    if (auto* other = dragged->GetComponent<QuickSlotUI>()) {
        if (other == this) return;
        const voxel::ItemDefinition* mine = inv->QuickItem(slot);
        inv->SetQuickItem(slot, inv->QuickItem(other->slot));
        inv->SetQuickItem(other->slot, mine);
    } else if (InventoryItemUI* from = Dragged(e); from && !from->IsEmpty()) {
        // An item holds one place on the bar: the place it had takes this place's item.
        const voxel::ItemDefinition* mine = inv->QuickItem(slot);
        for (int p = 0; p < inv->maxQuickItems(); ++p)
            if (p != slot && inv->QuickItem(p) == from->Item.item) inv->SetQuickItem(p, mine);
        inv->SetQuickItem(slot, from->Item.item);
    } else {
        return;
    }
    // The other places may have changed too; the bar redraws from the inventory's revision.
    Refresh();
}

}  // namespace qs::game
