// The inventory panel's drag holder: while a slot is dragged it carries the slot's icon under
// the pointer (above every slot, so the icon is seen over the others), and puts it back in its
// slot when the drag ends, wherever it ended.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/pointer_event_data.h"

#include <cstdint>

namespace qs::game {

class InventoryItemUI;

class InventoryDragUI : public Component {
public:
    void Awake() override;
    void OnDestroy() override;

    void OnBeginDrag(ui::PointerEventData& e);
    void OnDrag(ui::PointerEventData& e);
    void OnEndDrag(ui::PointerEventData& e);
    bool isDraggingNow() const { return _isDraggingNow; }

private:
    void Reset();

    Transform* _dragHolder = nullptr;
    bool _isDraggingNow = false;
    Handle<InventoryItemUI> _dragItem;
    Handle<GameObject> _dragItemParent;  // where the icon came from
    Handle<GameObject> _dragImage;
    std::uint64_t _subs[3] = {0, 0, 0};
};

}  // namespace qs::game
