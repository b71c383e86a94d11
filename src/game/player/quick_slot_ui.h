// A slot of the quick bar along the bottom of the screen: it shows the inventory's quick item of
// its place (the number key of that place takes it in hand), dimmed while none is carried. A
// click selects it; a panel slot dropped here makes its item this place's quick item, and a
// quick slot dropped here swaps the two places.
#pragma once

#include "game/player/inventory_item_ui.h"

namespace qs::game {

class QuickSlotUI : public InventoryItemUI {
public:
    static constexpr float DIMMED_ALPHA = 0.35f;  // the icon of a quick item that has run out

    int slot = 0;  // place on the bar, 0 first

    // Shows the quick item of `slot` with what the inventory holds of it.
    void Refresh();
    void OnClick() override;
    void OnDrop(ui::PointerEventData& e) override;
};

}  // namespace qs::game
