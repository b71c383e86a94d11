// The input controller's button states across frames (scripted and from keyboard and mouse), the
// player's inventory (entries, selection, quick bar), and which voxel player is the current one.
#include "support/runtime_fixture.h"
#include "voxel/content_catalogue.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_player.h"

#include <gtest/gtest.h>

namespace qs::voxel {
namespace {

using B = InputButtonNames;
using S = InputButtonPressState;

// Steps input controllers frame by frame with made-up device state, then exercises the player
// inventory and the current player of a runtime. Input tests change the held keys or a queue of
// scripted states, call Update once for the frame, and only then read buttons and axes, since
// changes show up through Update. Inventory tests share a fixture that takes items from the
// shipped catalogue and records each selection event, so both the final state and the events
// leading to it can be compared.
TEST(InputController, AButtonGoesDownPressedUpIdleAcrossFrames) {
    KeyboardMouseInput in;
    in.Initialize();
    struct Frame {
        bool held;
        S state;
        bool down, pressed, up;
    };
    // Each query answers for one state only: GetButton is false on the Down frame and true from
    // the next one. Three held frames give Down, Pressed, Pressed, and the release gives Up for a
    // single frame.
    const Frame frames[] = {{false, S::Idle, false, false, false}, {true, S::Down, true, false, false},
                            {true, S::Pressed, false, true, false}, {true, S::Pressed, false, true, false},
                            {false, S::Up, false, false, true},   {false, S::Idle, false, false, false}};
    float now = 0;
    for (const Frame& f : frames) {
        if (f.held) in.devices.held = {"Space"};
        else in.devices.held.clear();
        // The clock advances before the update, so the first frame runs at 0.1 and the first held
        // frame at 0.2.
        in.Update(now += 0.1f);
        EXPECT_EQ(in.entry(B::Jump).pressState, f.state) << now;
        EXPECT_EQ(in.GetButtonDown(B::Jump), f.down);
        EXPECT_EQ(in.GetButton(B::Jump), f.pressed);
        EXPECT_EQ(in.GetButtonUp(B::Jump), f.up);
    }
    // Still the time of the Down frame: neither holding nor releasing the button moves it.
    EXPECT_FLOAT_EQ(in.entry(B::Jump).pressStartTime, 0.2f);
}

// A source that only writes what it is told, to see the base controller's own frame rules.
struct ScriptedInput : InputController {
    // States to write at the next update, each used once.
    std::vector<std::pair<B, S>> next;
    int asked = 0;
    void UpdateInputState(float now) override {
        ++asked;
        for (auto& [b, s] : next) SetButton(b, s, now);
        next.clear();
        // Written on every call, so a zero read after an update with the controller switched off
        // means the base cleared the value after asking the source.
        horizontalAxis = 1;
        mouseX = 5;
        mouseScrollWheel = 2;
    }
};

TEST(InputController, UpTurnsIdleAtTheNextFrameAndDownStaysUntilToldOtherwise) {
    ScriptedInput in;
    in.next = {{B::Button1, S::Down}, {B::Escape, S::Up}};
    in.Update(1);
    EXPECT_TRUE(in.GetButtonDown(B::Button1));
    EXPECT_TRUE(in.GetButtonUp(B::Escape));
    EXPECT_TRUE(in.anyKey());
    // Nothing is queued for this frame, so changes seen here come from the base controller: Escape
    // falls from Up to Idle, while Button1 keeps its Down.
    in.Update(2);
    EXPECT_TRUE(in.GetButtonDown(B::Button1)) << "Down is never promoted by the controller itself";
    EXPECT_EQ(in.entry(B::Escape).pressState, S::Idle);
    in.next = {{B::Button1, S::Idle}};
    in.Update(3);
    EXPECT_FALSE(in.anyKey());
    // With all buttons idle, this flag alone is enough to make anyKey true.
    in.engineAnyKey = true;
    EXPECT_TRUE(in.anyKey());
}

TEST(InputController, SwitchedOffClearsMovementLookAndScrollButStillAsks) {
    ScriptedInput in;
    in.enabled = false;
    in.next = {{B::Inventory, S::Down}};
    in.Update(1);
    EXPECT_EQ(in.asked, 1);
    EXPECT_EQ(in.horizontalAxis, 0);
    EXPECT_EQ(in.mouseX, 0);
    EXPECT_EQ(in.mouseScrollWheel, 0);
    EXPECT_FALSE(in.isAxisInUse);
    EXPECT_TRUE(in.GetButtonDown(B::Inventory)) << "buttons still arrive; readers test the switch";
    in.enabled = true;
    in.Update(2);
    EXPECT_EQ(in.horizontalAxis, 1);
}

TEST(InputController, KeyboardAxesLookAndARemappedKey) {
    KeyboardMouseInput in;
    in.devices.held = {"W", "A", "Mouse0"};
    in.devices.mouseDeltaX = 50;
    in.devices.scroll = -1;
    in.Update(0);
    EXPECT_EQ(in.verticalAxis, 1);
    EXPECT_EQ(in.horizontalAxis, -1);
    EXPECT_TRUE(in.isAxisInUse);
    // With default settings a device delta of 50 arrives as 5, a factor of 0.1.
    EXPECT_FLOAT_EQ(in.mouseX, 5);
    EXPECT_EQ(in.mouseScrollWheel, -1);
    EXPECT_TRUE(in.GetButtonDown(B::Button1));
    in.keyMap[B::Destroy] = {"V"};
    in.devices.held = {"V", "X"};
    in.Update(0.1f);
    EXPECT_TRUE(in.GetButtonDown(B::Destroy));
    // Mouse0 is missing from the new held list, so Button1 goes from Down straight to Up without a
    // Pressed frame.
    EXPECT_EQ(in.entry(B::Button1).pressState, S::Up);
}

struct Inventory : ::testing::Test {
    Log log{"inv", false};
    // Members are initialised in declaration order: the load needs the log above, and the item
    // lookups below need the loaded catalogue.
    std::unique_ptr<ContentCatalogue> content = ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
    const ItemDefinition* bow = content->Item("Bow");
    const ItemDefinition* arrow = content->Item("Arrow");
    const ItemDefinition* stone = content->Item(ItemCategory::Voxel, "Stone");
    PlayerInventory inv;
    // Selection events in order, as the new index followed by the previous one; -1 means nothing
    // selected.
    std::vector<std::pair<int, int>> changes;
    void SetUp() override {
        inv.selectionChanged.Subscribe([&](int s, int p) { changes.push_back({s, p}); });
    }
};

TEST_F(Inventory, AddsToOneEntryPerItemInFirstAddedOrder) {
    EXPECT_TRUE(inv.AddInventoryItem(stone, 12));
    EXPECT_TRUE(inv.AddInventoryItem(bow, 1));
    // Adds to the existing stone entry, 12 + 0.5 = 12.5, which keeps its place at index 0.
    EXPECT_TRUE(inv.AddInventoryItem(stone, 0.5f));
    EXPECT_FALSE(inv.AddInventoryItem(nullptr, 1));
    EXPECT_FALSE(inv.AddInventoryItem(bow, -1));
    // NaN needs its own case because every ordered comparison with it is false, so a test for
    // negative amounts alone would let it in.
    EXPECT_FALSE(inv.AddInventoryItem(bow, std::numeric_limits<float>::quiet_NaN()));
    ASSERT_EQ(inv.count(), 2);
    EXPECT_EQ(inv.items()[0].item, stone);
    EXPECT_FLOAT_EQ(inv.GetItemQuantity(stone), 12.5f);
    EXPECT_EQ(inv.GetItemQuantity(arrow), 0);
}

TEST_F(Inventory, SelectionRaisesTheEventAndUsingUpTheLastUnitUnselects) {
    inv.AddInventoryItem(bow, 1);
    inv.AddInventoryItem(arrow, 2);
    EXPECT_FALSE(inv.ConsumeItem()) << "nothing selected";
    EXPECT_TRUE(inv.SetSelectedItemIndex(1));
    // With two entries the valid indices are 0 and 1; the refused call leaves the arrow selected.
    EXPECT_FALSE(inv.SetSelectedItemIndex(2));
    EXPECT_EQ(inv.GetSelectedItem().item, arrow);
    EXPECT_TRUE(inv.ConsumeItem());
    EXPECT_FLOAT_EQ(inv.GetItemQuantity(arrow), 1);
    // The quantity goes from 2 to 1 to 0 over the two calls, and reaching 0 removes the entry and
    // clears the selection.
    EXPECT_TRUE(inv.ConsumeItem());
    EXPECT_EQ(inv.GetItemQuantity(arrow), 0);
    EXPECT_EQ(inv.count(), 1);
    EXPECT_EQ(inv.selectedItemIndex(), -1);
    EXPECT_TRUE(inv.GetSelectedItem().IsEmpty());
    // Two events in all: the refused index and the first unit consumed raise none.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, -1}, {-1, 1}}));
}

TEST_F(Inventory, RemovingAnEarlierEntryKeepsTheSameItemSelected) {
    inv.AddInventoryItem(arrow, 1);
    inv.AddInventoryItem(bow, 1);
    inv.SetSelectedItemIndex(1);
    // Using up the arrow removes index 0 and moves the bow from 1 to 0, so the selected index must
    // move with it.
    inv.ConsumeItem(arrow, 1);
    EXPECT_EQ(inv.GetSelectedItem().item, bow);
    EXPECT_EQ(inv.selectedItemIndex(), 0);
    inv.Clear();
    EXPECT_EQ(inv.count(), 0);
    EXPECT_EQ(inv.selectedItemIndex(), -1);
}

TEST_F(Inventory, QuickBarHoldsUpToItsMaximum) {
    inv.SetMaxQuickItems(3);
    EXPECT_TRUE(inv.SetQuickItem(0, bow));
    EXPECT_TRUE(inv.SetQuickItem(2, stone));
    // A maximum of 3 gives slots 0 to 2. Slots may be filled with gaps, and slot 1 reads as null.
    EXPECT_FALSE(inv.SetQuickItem(3, arrow));
    EXPECT_EQ(inv.QuickItem(2), stone);
    EXPECT_EQ(inv.QuickItem(1), nullptr);
    EXPECT_EQ(inv.maxQuickItems(), 3);
}

TEST(VoxelPlayer, TheLastPlayerMadeCurrentIsTheWorldsPlayerUntilDestroyed) {
    test::TestRuntime rt;
    EXPECT_EQ(VoxelPlayer::Current(*rt), nullptr);
    GameObject& a = rt->scenes().Active().CreateObject("A");
    VoxelPlayer& pa = a.AddComponent<VoxelPlayer>();
    pa.MakeCurrent();
    EXPECT_EQ(VoxelPlayer::Current(*rt), &pa);
    Destroy(&a);
    // The current player is checked only after a frame has been stepped following Destroy.
    rt.Step();
    EXPECT_EQ(VoxelPlayer::Current(*rt), nullptr);
}

}  // namespace
}  // namespace qs::voxel
