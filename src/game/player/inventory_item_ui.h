// A slot of the inventory panel: a slot view that a click selects (which puts its item in hand),
// that can be dragged (the drag holder carries its icon along) and dropped onto another slot,
// the two slots then swapping what they show. The inventory itself never changes order.
// Pointer events come from the mouse and from fingers alike.
#pragma once

#include "engine/event.h"
#include "engine/ui/event_handlers.h"
#include "game/player/selected_item_ui.h"

namespace qs::ui {
class RectTransform;
}

namespace qs::game {

// The drag holder's three events, per runtime: raised by a slot as a drag of it begins, moves
// and ends.
using InventoryDragAction = Event<ui::PointerEventData&>;
struct InventoryDragEvents {
    InventoryDragAction OnBeginDragAction, OnDragAction, OnEndDragAction;
    static InventoryDragEvents& Of(Runtime& runtime);
};

class InventoryItemUI : public SelectedItemUI,
                        public ui::IPointerClickHandler,
                        public ui::IDropHandler,
                        public ui::IBeginDragHandler,
                        public ui::IDragHandler,
                        public ui::IEndDragHandler {
public:
    Handle<ui::RectTransform> rectTransform;

    // The icon's transform: what a drag carries.
    Transform* DraggableItem() const;
    GameObject* Border() const { return _selectedBorder.Get(); }
    void InitInventory();
    // Selects this slot's entry (and shows the border).
    virtual void OnClick();
    // An empty entry, or one with nothing left, empties the slot.
    void SetData(const voxel::InventoryEntry& entry) override;

    void OnPointerClick(ui::PointerEventData& e) override;
    // This slot is the target: it and the dragged slot swap their entries.
    void OnDrop(ui::PointerEventData& e) override;
    void OnBeginDrag(ui::PointerEventData& e) override;
    void OnDrag(ui::PointerEventData& e) override;
    void OnEndDrag(ui::PointerEventData& e) override;

    // The panel slot (not a quick-bar slot) that a drag event carries, if any.
    static InventoryItemUI* Dragged(const ui::PointerEventData& e);
};

}  // namespace qs::game
