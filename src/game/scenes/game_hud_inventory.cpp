// The inventory's widgets on the HUD canvas: the slot view (the panel's slot template, and the
// quick bar's slots), the quick bar along the bottom, the card of the item in hand at the bottom
// right, and the panel that slides up above the quick bar.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/template_registry.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/player/inventory_item_ui.h"
#include "game/player/inventory_ui.h"
#include "game/player/quick_slot_ui.h"
#include "game/scenes/game_hud.h"
#include "game/scenes/game_hud_parts.h"

namespace qs::game {
namespace {

using namespace hud_parts;

constexpr float SLOT = InventoryUI::ITEM_SIZE;
constexpr float GAP = InventoryUI::PADDING;
constexpr float ICON = 40;
constexpr float QUICK_BAR_Y = 6;                                   // canvas units above the bottom edge
constexpr float PANEL_Y = QUICK_BAR_Y + SLOT + 2 * GAP + 8;          // the panel's foot, above the quick bar
const ui::Color SLOT_BACKGROUND{0.08f, 0.08f, 0.1f, 0.75f};
const ui::Color BORDER{1, 0.84f, 0.25f, 1};

// A rectangle of `size` whose pivot sits at `anchor` of its parent.
GameObject& Fixed(Scene& scene, const char* name, Transform& parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 size,
                  glm::vec2 at = {0, 0}) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<ui::RectTransform>();
    rect.anchorMin = rect.anchorMax = anchor;
    rect.pivot = pivot;
    rect.sizeDelta = size;
    rect.SetAnchoredPosition(at);
    return o;
}

// A frame of four thin lines around its parent: the selected slot's border.
GameObject& Frame(Scene& scene, Transform& parent) {
    GameObject& border = Box(scene, "Border", parent, {{0, 0}, {1, 1}});
    constexpr float W = 2;
    Panel(Box(scene, "Top", border.transform(), {{0, 1}, {1, 1}, {0, -W}, {0, 0}}), BORDER);
    Panel(Box(scene, "Bottom", border.transform(), {{0, 0}, {1, 0}, {0, 0}, {0, W}}), BORDER);
    Panel(Box(scene, "Left", border.transform(), {{0, 0}, {0, 1}, {0, 0}, {W, 0}}), BORDER);
    Panel(Box(scene, "Right", border.transform(), {{1, 0}, {1, 1}, {-W, 0}, {0, 0}}), BORDER);
    border.SetActive(false);
    return border;
}

// The pieces of one slot view on `o` (which has its rectangle): a background that takes the
// pointer, the border, the icon, the quantity in the lower right corner.
template <class View>
View& SlotView(GameObject& o) {
    Scene& scene = o.scene();
    Panel(o, SLOT_BACKGROUND, true);
    auto& view = o.AddComponent<View>();
    view._selectedBorder = &Frame(scene, o.transform());
    GameObject& icon = Fixed(scene, "Image", o.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {ICON, ICON});
    auto& image = icon.AddComponent<ui::RawImage>();
    image.raycastTarget = false;  // a dragged icon never hides the slot under the pointer
    image.color = ui::colors::CLEAR;
    view._image = &image;
    // On the slot's own dark background: no ring needed.
    ui::Text& quantity = PanelText(Box(scene, "Quantity", o.transform(), {{0, 0}, {1, 1}, {2, 1}, {-3, -1}}), "", 14,
                                   ui::TextAnchor::LowerRight);
    quantity.SetEnabled(false);
    view._quantity = &quantity;
    if constexpr (std::is_same_v<View, InventoryItemUI> || std::is_same_v<View, QuickSlotUI>)
        view.rectTransform = o.GetComponent<ui::RectTransform>();
    return view;
}

// A row of slots on a grid: `count` cells of SLOT with GAP between and around them.
ui::GridLayoutGroup& SlotGrid(GameObject& o, int columns) {
    auto& grid = o.AddComponent<ui::GridLayoutGroup>();
    grid.cellSize = {SLOT, SLOT};
    grid.spacing = {GAP, GAP};
    grid.padding = {GAP, GAP, GAP, GAP};
    grid.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = columns;
    grid.startCorner = ui::GridLayoutGroup::Corner::UpperLeft;
    return grid;
}

void BuildQuickBar(Scene& scene, Transform& canvas, InventoryWidgets& out) {
    constexpr int PLACES = 9;  // the number row's 1..9
    GameObject& bar = Fixed(scene, "QuickBar", canvas, {0.5f, 0}, {0.5f, 0}, {PLACES * (SLOT + GAP) + GAP, SLOT + 2 * GAP},
                            {0, QUICK_BAR_Y});
    Panel(bar, {0, 0, 0, 0.35f});
    SlotGrid(bar, PLACES);
    for (int i = 0; i < PLACES; ++i) {
        GameObject& slot = Fixed(scene, "QuickSlot", bar.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {SLOT, SLOT});
        SlotView<QuickSlotUI>(slot).slot = i;
        PanelText(Box(scene, "Key", slot.transform(), {{0, 0}, {1, 1}, {3, 1}, {-2, -1}}), std::to_string(i + 1), 12,
                  ui::TextAnchor::UpperLeft, {1, 1, 1, 0.7f});
    }
    out.quickBar = &bar;
}

// Bottom right: the item in hand, large, with its name and quantity.
void BuildCard(Scene& scene, Transform& canvas, InventoryWidgets& out) {
    GameObject& card = Box(scene, "SelectedItem", canvas, {{1, 0}, {1, 0}, {-300, 16}, {-16, 84}});
    Panel(card, {0, 0, 0, 0.45f});
    auto& view = card.AddComponent<SelectedItemUI>();
    GameObject& icon = Fixed(scene, "Image", card.transform(), {0, 0.5f}, {0, 0.5f}, {56, 56}, {8, 0});
    auto& image = icon.AddComponent<ui::RawImage>();
    image.raycastTarget = false;
    view._image = &image;
    view._selectedItemName = &PanelText(Box(scene, "Name", card.transform(), {{0, 0.45f}, {1, 1}, {72, 0}, {-10, -4}}), "", 18,
                                        ui::TextAnchor::MiddleLeft);
    view._quantity = &PanelText(Box(scene, "Quantity", card.transform(), {{0, 0}, {1, 0.5f}, {72, 4}, {-10, 0}}), "", 16,
                                ui::TextAnchor::MiddleLeft, {0.9f, 0.9f, 0.9f, 1});
    card.SetActive(false);
    out.card = &view;
}

}  // namespace

void RegisterInventorySlotTemplate(Runtime& runtime) {
    runtime.templates().Register(GameHud::INVENTORY_SLOT, [](GameObject& o) {
        auto& rect = o.AddComponent<ui::RectTransform>();
        rect.sizeDelta = {SLOT, SLOT};
        SlotView<InventoryItemUI>(o);
    });
}

InventoryWidgets BuildInventoryWidgets(Scene& scene, Transform& canvas) {
    InventoryWidgets out;
    BuildQuickBar(scene, canvas, out);
    BuildCard(scene, canvas, out);
    // The panel grows upward from its foot; its height follows the rows that fit.
    const float width = 9 * (SLOT + GAP) + GAP;
    GameObject& panel = Fixed(scene, "Inventory", canvas, {0.5f, 0}, {0.5f, 0}, {width, SLOT + 2 * GAP}, {0, PANEL_Y});
    Panel(panel, {0.05f, 0.05f, 0.07f, 0.85f}, true).SetEnabled(false);
    GameObject& title = Box(scene, "Title", panel.transform(), {{0, 1}, {1, 1}, {0, 0}, {0, 28}});
    Panel(title, {0, 0, 0, 0.6f});
    ui::Text& titleText = Label(Box(scene, "TitleText", title.transform(), {{0, 0}, {1, 1}, {8, 0}, {-8, 0}}), "", 17,
                                ui::TextAnchor::MiddleCenter);
    // The part that slides: pinned at the panel's foot, so its resting place is the same for
    // any number of rows.
    GameObject& slots = Fixed(scene, "Slots", panel.transform(), {0.5f, 0}, {0.5f, 0}, {width, SLOT + 2 * GAP});
    SlotGrid(slots, 9);
    out.panel = &panel;
    out.title = &title;
    out.titleText = &titleText;
    out.slots = &slots;
    return out;
}

void InventoryWidgets::ConfigurePanel(InventoryUI& inventory) const {
    inventory._inventoryPlaceHolder = panel ? panel->GetComponent<ui::RectTransform>() : nullptr;
    inventory._inventoryTitle = title;
    inventory._inventoryTitleText = titleText;
    inventory._rootQuickItems = slots;
    inventory.quickBar = quickBar;
    inventory._inventoryItemTemplate = GameHud::INVENTORY_SLOT;
    inventory._inventoryColumns = 9;
    inventory.maxRows = 3;
    // Closed, the slots rest below the screen's edge, wherever the panel's foot is.
    inventory._inventoryPosIdle = -(PANEL_Y + inventory.maxRows * InventoryUI::SLOT_PITCH + InventoryUI::PADDING + 40);
    inventory._inventoryPosMoved = 0;
    inventory._inventoryPosChangeSpeed = 5;
    inventory._moveinventoryPosX = 0;
}

}  // namespace qs::game
