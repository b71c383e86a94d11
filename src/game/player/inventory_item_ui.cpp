#include "game/player/inventory_item_ui.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/raw_image.h"
#include "game/player/quick_slot_ui.h"

namespace qs::game {

InventoryDragEvents& InventoryDragEvents::Of(Runtime& runtime) { return runtime.Static<InventoryDragEvents>(); }

Transform* InventoryItemUI::DraggableItem() const { return _image ? &_image->transform() : nullptr; }

void InventoryItemUI::InitInventory() {
    SetDefault();
    gameObject().SetActive(true);
}

void InventoryItemUI::SetData(const voxel::InventoryEntry& entry) {
    if (entry.IsEmpty() || entry.quantity <= 0) {
        SetDefault();
        return;
    }
    SelectedItemUI::SetData(entry);
}

void InventoryItemUI::OnClick() {
    voxel::PlayerInventory* inv = inventory();
    if (IsEmpty() || !inv) return;
    const int index = Index();
    if (index < 0) return;
    inv->SetSelectedItemIndex(index);
    inv->isSelected = true;
    if (GameObject* border = Border()) border->SetActive(true);
}

void InventoryItemUI::OnPointerClick(ui::PointerEventData& e) {
    if (e.button == ui::PointerButton::Left) OnClick();
}

InventoryItemUI* InventoryItemUI::Dragged(const ui::PointerEventData& e) {
    GameObject* dragged = e.pointerDrag.Get();
    auto* slot = dragged ? dragged->GetComponent<InventoryItemUI>() : nullptr;
    return slot && !dynamic_cast<QuickSlotUI*>(slot) ? slot : nullptr;
}

void InventoryItemUI::OnDrop(ui::PointerEventData& e) {
    InventoryItemUI* from = Dragged(e);
    if (!from || from == this || from->IsEmpty()) return;
    const voxel::InventoryEntry mine = Item, theirs = from->Item;
    from->SetData(mine);
    SetData(theirs);
}

void InventoryItemUI::OnBeginDrag(ui::PointerEventData& e) {
    if (!IsEmpty()) InventoryDragEvents::Of(runtime()).OnBeginDragAction.Invoke(e);
}

void InventoryItemUI::OnDrag(ui::PointerEventData& e) { InventoryDragEvents::Of(runtime()).OnDragAction.Invoke(e); }

void InventoryItemUI::OnEndDrag(ui::PointerEventData& e) { InventoryDragEvents::Of(runtime()).OnEndDragAction.Invoke(e); }

}  // namespace qs::game
