#include "game/player/inventory_drag_ui.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/inventory_item_ui.h"

namespace qs::game {

void InventoryDragUI::Awake() {
    _dragHolder = &transform();
    InventoryDragEvents& events = InventoryDragEvents::Of(runtime());
    _subs[0] = events.OnBeginDragAction.Subscribe([this](ui::PointerEventData& e) { OnBeginDrag(e); });
    _subs[1] = events.OnDragAction.Subscribe([this](ui::PointerEventData& e) { OnDrag(e); });
    _subs[2] = events.OnEndDragAction.Subscribe([this](ui::PointerEventData& e) { OnEndDrag(e); });
}

void InventoryDragUI::OnDestroy() {
    Reset();
    InventoryDragEvents& events = InventoryDragEvents::Of(runtime());
    events.OnBeginDragAction.Unsubscribe(_subs[0]);
    events.OnDragAction.Unsubscribe(_subs[1]);
    events.OnEndDragAction.Unsubscribe(_subs[2]);
}

void InventoryDragUI::OnBeginDrag(ui::PointerEventData& e) {
    if (_isDraggingNow) Reset();
    GameObject* dragged = e.pointerDrag.Get();
    auto* slot = dragged ? dragged->GetComponent<InventoryItemUI>() : nullptr;
    Transform* image = slot ? slot->DraggableItem() : nullptr;
    if (!slot || !image || !image->parent()) return;
    _dragItem = slot;
    _dragItemParent = &image->parent()->gameObject();
    _dragImage = &image->gameObject();
    image->SetParent(_dragHolder, true);
    image->SetPosition({e.position.x, e.position.y, 0});
    if (GameObject* border = slot->Border()) border->SetActive(false);
    _isDraggingNow = true;
}

void InventoryDragUI::OnDrag(ui::PointerEventData& e) {
    if (!_isDraggingNow || !_dragImage) return;
    // Under a root canvas world positions are screen pixels: the icon follows the pointer also
    // where nothing lies under it.
    _dragImage->transform().SetPosition({e.position.x, e.position.y, 0});
}

void InventoryDragUI::OnEndDrag(ui::PointerEventData&) {
    if (_isDraggingNow) Reset();
}

void InventoryDragUI::Reset() {
    if (GameObject* image = _dragImage.Get(); image && _dragItemParent) {
        image->transform().SetParent(&_dragItemParent->transform(), false);
        image->transform().SetLocalPosition({0, 0, 0});
    }
    if (InventoryItemUI* slot = _dragItem.Get()) slot->CheckSelected();
    _dragItem.Reset();
    _dragItemParent.Reset();
    _dragImage.Reset();
    _isDraggingNow = false;
}

}  // namespace qs::game
