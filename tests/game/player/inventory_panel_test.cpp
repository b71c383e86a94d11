// The inventory panel and the quick bar on the HUD's real widgets, driven by the pointer as the
// mouse or a finger would: pages and their title, a click that selects, a drag between slots and
// onto the quick bar, slots keeping their items across refreshes, quantities hidden in build
// mode, the slide, and the card of the item in hand.
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "game/player/inventory_drag_ui.h"
#include "game/player/inventory_item_ui.h"
#include "game/player/quick_slot_ui.h"
#include "game/player/selected_item_ui.h"
#include "support/hud_rig.h"
#include "voxel/item_definition.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::InventoryItemUI;
using game::InventoryUI;

struct InventoryPanel : ::testing::Test {
    InventoryUI& Panel() { return rig.hud->Inventory; }
    const voxel::ItemDefinition* Item(int i) { return &rig.world.world->content().items()[static_cast<std::size_t>(i)]; }
    // The first `n` items of the content, quantity i + 1 each.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) rig.inventory().AddInventoryItem(Item(i), static_cast<float>(i + 1));
        rig.Step();
    }
    void Open() {
        Panel().ToggleVisibility(true);
        rig.Step(30);  // the slide has ended
    }
    InventoryItemUI& Slot(int i) { return *Panel().slots()[static_cast<std::size_t>(i)].Get(); }
    glm::vec2 At(game::SelectedItemUI& view) { return view.GetComponent<ui::RectTransform>()->ScreenRect().center(); }
    // What the page's slots show: the inventory index of each, -1 for an empty one.
    std::vector<int> Shown() {
        std::vector<int> out;
        for (const auto& s : Panel().slots()) out.push_back(s->IsEmpty() ? -1 : rig.inventory().IndexOf(s->Item.item));
        return out;
    }
    std::string Title() { return rig.Shown("Inventory/Title") ? rig.Text("Inventory/Title/TitleText").text : std::string(); }
    void Drag(glm::vec2 from, glm::vec2 to) {
        ui::EventSystem& e = rig.events();
        e.PointerDown(ui::PointerEventData::MOUSE, from);
        e.PointerMove(ui::PointerEventData::MOUSE, from + glm::vec2(20, 0));
        e.PointerMove(ui::PointerEventData::MOUSE, to);
        e.PointerUp(ui::PointerEventData::MOUSE, to);
        rig.Step();
    }

    HudRig rig;
};

TEST_F(InventoryPanel, AnEmptyInventoryShowsEmptySlotsAndNoTitleBar) {
    EXPECT_EQ(Panel().rows(), 3) << "three rows fit a 720 canvas units high window";
    EXPECT_EQ(Panel().slots().size(), 27u);
    for (int shown : Shown()) EXPECT_EQ(shown, -1);
    EXPECT_FALSE(rig.Shown("Inventory/Title"));
    EXPECT_EQ(rig.Text("Inventory/Title/TitleText").text, "Empty.");
    EXPECT_FALSE(Panel().IsInventoryVisible());
}

TEST_F(InventoryPanel, PagesOfOneRowTurnForwardAndBackAndThePanelClosesPastTheLast) {
    Panel().maxRows = 1;
    Fill(20);
    Open();
    ASSERT_EQ(Panel().itemsPerPage(), 9);
    ASSERT_EQ(Panel().slots().size(), 9u);
    EXPECT_EQ(Title(), "Belt 1/3");
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    Panel().NextPage();
    Panel().NextPage();
    EXPECT_EQ(Title(), "Belt 3/3");
    EXPECT_EQ(Shown(), (std::vector<int>{18, 19, -1, -1, -1, -1, -1, -1, -1})) << "a page shows its own entries";
    EXPECT_TRUE(Panel().IsInventoryVisible());
    Panel().NextPage();
    EXPECT_EQ(Panel().currentPage(), 0);
    EXPECT_FALSE(Panel().IsInventoryVisible()) << "past the last page the panel closes";
    Panel().PreviousPage();
    EXPECT_EQ(Panel().currentPage(), 2) << "back from the first page is the last";
    EXPECT_EQ(Title(), "Belt 3/3");
    // The inventory's key pages too: Tab opens, Tab turns, Shift-Tab turns back.
    Panel().PreviousPage();
    Panel().PreviousPage();
    rig.Press({"Tab"});
    EXPECT_TRUE(Panel().IsInventoryVisible());
    rig.Press({"Tab"});
    EXPECT_EQ(Panel().currentPage(), 1);
    rig.Press({"Tab", "LeftShift"});
    EXPECT_EQ(Panel().currentPage(), 0);
}

TEST_F(InventoryPanel, AClickSelectsTheSlotsEntryAndMovesTheBorder) {
    Fill(5);
    Open();
    rig.Click(At(Slot(3)));
    EXPECT_EQ(rig.inventory().selectedItemIndex(), 3);
    EXPECT_TRUE(rig.inventory().isSelected);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Slot(i).Border()->activeSelf(), i == 3) << i;
    rig.Click(At(Slot(1)));
    EXPECT_EQ(rig.inventory().selectedItemIndex(), 1);
    EXPECT_FALSE(Slot(3).Border()->activeSelf());
}

TEST_F(InventoryPanel, ADragMovesAnItemToAnEmptySlotAndTheInventoryStaysAsItWas) {
    Fill(5);
    Open();
    rig.inventory().SetSelectedItemIndex(2);
    const auto before = rig.inventory().items();
    Drag(At(Slot(1)), At(Slot(20)));
    EXPECT_EQ(Shown()[20], 1) << "the item went there";
    EXPECT_EQ(Shown()[1], -1) << "and left its slot";
    EXPECT_EQ(rig.inventory().selectedItemIndex(), 2) << "the selection stays";
    ASSERT_EQ(rig.inventory().items().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(rig.inventory().items()[i].item, before[i].item);
    // Its icon is back in its slot, not left with the drag holder.
    EXPECT_EQ(Slot(20).DraggableItem()->parent(), &Slot(20).transform());
    // Two full slots swap; the arrangement outlives a refresh.
    Drag(At(Slot(20)), At(Slot(0)));
    EXPECT_EQ(Shown()[0], 1);
    EXPECT_EQ(Shown()[20], 0);
    Panel().RefreshContents();
    EXPECT_EQ(Shown()[0], 1);
    EXPECT_EQ(Shown()[20], 0);
}

TEST_F(InventoryPanel, AnItemDroppedOnTheQuickBarBecomesThatPlacesQuickItem) {
    Fill(12);
    rig.inventory().SetMaxQuickItems(9);
    for (int i = 0; i < 9; ++i) rig.inventory().SetQuickItem(i, Item(i));
    Open();
    game::QuickSlotUI& third = *Panel().quickSlots()[2].Get();
    Drag(At(Slot(10)), At(third));
    EXPECT_EQ(rig.inventory().QuickItem(2), Item(10));
    EXPECT_EQ(third.Item.item, Item(10));
    EXPECT_FLOAT_EQ(third.Item.quantity, 11);
    // An item has one place on the bar: dropped again elsewhere, its old place takes the other's.
    Drag(At(Slot(10)), At(*Panel().quickSlots()[5].Get()));
    EXPECT_EQ(rig.inventory().QuickItem(5), Item(10));
    EXPECT_EQ(rig.inventory().QuickItem(2), Item(5));
    // Two places of the bar swap.
    Drag(At(*Panel().quickSlots()[0].Get()), At(*Panel().quickSlots()[1].Get()));
    EXPECT_EQ(rig.inventory().QuickItem(0), Item(1));
    EXPECT_EQ(rig.inventory().QuickItem(1), Item(0));
    // The number row takes what the bar now shows.
    rig.Click(At(*Panel().quickSlots()[5].Get()));
    EXPECT_EQ(rig.inventory().selectedItemIndex(), 10);
}

TEST_F(InventoryPanel, AUsedUpItemLeavesItsSlotAndANewOneTakesTheFirstFreeSlot) {
    Fill(4);
    Open();
    Drag(At(Slot(3)), At(Slot(6)));  // slot 3 free, the fourth item in slot 6
    rig.inventory().ConsumeItem(Item(1), 2);  // the second item is used up
    rig.Step();
    EXPECT_EQ(Shown(), (std::vector<int>{0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                         -1, -1, -1, -1, -1}))
        << "entries after the used-up one keep their slots";
    rig.inventory().AddInventoryItem(Item(7), 1);
    rig.Step();
    EXPECT_EQ(Shown()[1], 3) << "a new item takes the first empty slot";
}

TEST_F(InventoryPanel, BuildModeHidesTheQuantities) {
    Fill(3);
    auto quantityShown = [&] { return Slot(2)._quantity->enabled(); };
    EXPECT_TRUE(quantityShown());
    EXPECT_EQ(Slot(2)._quantity->text, "3");
    rig.Press({"B"});
    ASSERT_TRUE(rig.world.world->buildMode);
    EXPECT_TRUE(rig.Shown("BuildMode")) << "and says so on screen";
    EXPECT_FALSE(quantityShown());
    rig.Press({"B"});
    EXPECT_TRUE(quantityShown());
    EXPECT_FALSE(rig.Shown("BuildMode"));
}

TEST_F(InventoryPanel, TwoTogglesInQuickSuccessionEndAtTheLaterTarget) {
    Transform& slots = rig.Find("Inventory/Slots")->transform();
    EXPECT_FLOAT_EQ(slots.localPosition().y, Panel()._inventoryPosIdle) << "closed from the start";
    Panel().ToggleVisibility(true);
    rig.Step(2);
    Panel().ToggleVisibility(false);
    rig.Step(2);
    EXPECT_GT(slots.localPosition().y, Panel()._inventoryPosIdle) << "both slides run";
    rig.Step(60);
    EXPECT_FLOAT_EQ(slots.localPosition().y, Panel()._inventoryPosIdle);
    EXPECT_FALSE(Panel().IsInventoryVisible());
}

TEST_F(InventoryPanel, TheQuickBarShowsTheQuickItemsAndDimsOneThatRanOut) {
    Fill(3);
    rig.inventory().SetMaxQuickItems(9);
    rig.inventory().SetQuickItem(0, Item(2));
    rig.inventory().SetQuickItem(1, Item(20));  // not carried
    rig.Step();
    const game::QuickSlotUI& first = *Panel().quickSlots()[0].Get();
    const game::QuickSlotUI& second = *Panel().quickSlots()[1].Get();
    EXPECT_EQ(first.Item.item, Item(2));
    EXPECT_EQ(first._quantity->text, "3");
    EXPECT_EQ(first._image->texture, Item(2)->icon);
    EXPECT_EQ(second.Item.item, Item(20));
    EXPECT_LT(second._image->color.a, 0.5f) << "dimmed";
    EXPECT_FALSE(second._quantity->enabled());
    EXPECT_TRUE(Panel().quickSlots()[2]->IsEmpty());
    // With nothing in hand (after Z, or a death) the run-out item is not marked as in hand.
    rig.inventory().UnSelectItem();
    rig.Step();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Panel().quickSlots()[static_cast<std::size_t>(i)]->Border()->activeSelf()) << i;
}

TEST_F(InventoryPanel, TheCardShowsTheItemInHandWithItsTitleAndQuantity) {
    Fill(3);
    rig.hud->ShowSelectedItem(rig.inventory().items()[2]);
    EXPECT_TRUE(rig.Shown("SelectedItem"));
    EXPECT_EQ(rig.Text("SelectedItem/Quantity").text, "3");
    rig.inventory().ConsumeItem(Item(2), 1);
    rig.Step();
    EXPECT_EQ(rig.Text("SelectedItem/Quantity").text, "2") << "it follows what is spent";
    rig.hud->HideSelectedItem();
    EXPECT_FALSE(rig.Shown("SelectedItem"));
}

}  // namespace
}  // namespace qs::test
