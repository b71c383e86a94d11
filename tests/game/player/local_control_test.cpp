// The local player's buttons and keys, pressed through the keyboard's real key map and the
// engine's key state as the window writes them: what each one does, what a pointer over the UI
// holds back, choosing items by the number row and the wheel, and running.
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/physics/character_controller.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/objects/network_item.h"
#include "net/network_animator.h"
#include "support/spine_session.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace qs::test {
namespace {

using game::NetworkPlayer;

constexpr int WORLD_FRAMES = 200000;  // the world is made on a worker thread

class LocalControl : public ::testing::Test {
protected:
    void SetUp() override {
        s.Host();
        c1 = &s.Join("c1");
        ASSERT_TRUE(s.group.StepUntil([&] { return World().isInitialized() && Own().inventory()->count() > 0; }, WORLD_FRAMES));
        s.group.Step(2);
        if (auto* animator = s.OnServer(*c1).GetComponent<net::NetworkAnimator>())
            animator->triggered.Subscribe([this](const std::string& name) { serverTriggers.push_back(name); });
    }
    voxel::VoxelWorld& World() { return *voxel::VoxelWorld::Instance(*c1->runtime); }
    NetworkPlayer& Own() { return *SpineSession::LocalPlayer(*c1); }
    voxel::PlayerInventory& Inventory() { return *Own().inventory(); }
    voxel::KeyboardMouseInput& Keyboard() { return *dynamic_cast<voxel::KeyboardMouseInput*>(World().input()); }
    InputState& Keys() { return (*c1)->Static<InputState>(); }
    const std::string& Hand() { return Own().currentItemName.get(); }
    int IndexOf(const char* item) { return Inventory().IndexOf(World().content().Item(item)); }

    // One frame with these device keys held (names as the window writes them), then released.
    void Press(std::set<std::string> held, float scroll = 0) {
        Keyboard().devices.held = std::move(held);
        Keyboard().devices.scroll = scroll;
        s.group.Step();
        Keyboard().devices.held.clear();
        Keyboard().devices.scroll = 0;
        s.group.Step();
    }
    void PressZ() {
        Keys().SetKey(Key::Z, true);
        s.group.Step();
        Keys().BeginFrame();
        Keys().SetKey(Key::Z, false);
        s.group.Step();
    }
    // A panel under a free pointer, as an open window of the HUD would be.
    void PointerOverPanel() {
        GameObject& canvas = *(*c1)->scenes().Find("GameUICanvas");
        GameObject& panel = (*c1)->scenes().Active().CreateObject("Panel", &canvas.transform());
        panel.AddComponent<ui::RectTransform>().SetAnchors({0, 0}, {1, 1});
        panel.AddComponent<ui::Image>();
        Keys().cursorLocked = false;
        s.group.Step();
        ui::EventSystem::Current(**c1)->PointerMove(ui::PointerEventData::MOUSE, {400, 300});
        s.group.Step();
        ASSERT_TRUE(ui::EventSystem::Current(**c1)->IsPointerOverGameObject());
    }
    int ServerJumps() { return static_cast<int>(std::count(serverTriggers.begin(), serverTriggers.end(), "Jump")); }

    SpineSession s;
    TestRuntime* c1 = nullptr;
    std::vector<std::string> serverTriggers;
};

TEST_F(LocalControl, TheNumberRowChoosesQuickItemsAndTheHandAndTheServerFollow) {
    const struct {
        const char* key;
        const char* item;  // the player template's quick item of that slot
    } cases[] = {{"1", "SwordCurved"}, {"2", "Pistol"}, {"4", "Bow"}, {"7", "Planks"}, {"9", "Glass"}};
    for (const auto& c : cases) {
        Press({c.key});
        EXPECT_EQ(Inventory().selectedItemIndex(), IndexOf(c.item)) << "key " << c.key;
        EXPECT_EQ(Hand(), c.item) << "key " << c.key;
        ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).currentItemName.get() == c.item; }, 30)) << c.key;
    }
    // A quick item that has run out leaves the hand as it is.
    Press({"5"});
    ASSERT_EQ(Hand(), "Bomb");
    Inventory().ConsumeItem(World().content().Item("Potion"), 1000);
    Press({"6"});
    EXPECT_EQ(Hand(), "Bomb");
}

TEST_F(LocalControl, TheWheelStepsThroughTheInventoryBothWaysAndWraps) {
    const int n = Inventory().count();
    ASSERT_GT(n, 2);
    Inventory().SetSelectedItemIndex(0);
    Press({}, -1);  // towards the user: the next entry
    EXPECT_EQ(Inventory().selectedItemIndex(), 1);
    EXPECT_EQ(Hand(), Inventory().items()[1].item->name);
    Press({}, 1);
    Press({}, 1);
    EXPECT_EQ(Inventory().selectedItemIndex(), n - 1) << "back past the first entry to the last";
    Press({}, -1);
    EXPECT_EQ(Inventory().selectedItemIndex(), 0) << "on past the last to the first";
    Press({}, -3);
    EXPECT_EQ(Inventory().selectedItemIndex(), 3) << "a fast turn steps once per notch";
    Inventory().UnSelectItem();
    Press({}, -1);
    EXPECT_EQ(Inventory().selectedItemIndex(), 0) << "from an empty hand down starts at the first";
}

TEST_F(LocalControl, ZPutsTheItemAwayAndJumpFiresTheNetworkedTriggerAlsoOverTheUi) {
    for (bool overUi : {false, true}) {
        if (overUi) PointerOverPanel();
        Press({"2"});
        ASSERT_EQ(Hand(), "Pistol");
        PressZ();
        EXPECT_EQ(Hand(), "") << "over the UI: " << overUi;
        EXPECT_EQ(Inventory().selectedItemIndex(), -1);
        const int before = ServerJumps();
        Press({"Space"});
        EXPECT_TRUE(s.group.StepUntil([&] { return ServerJumps() == before + 1; }, 30)) << "over the UI: " << overUi;
        // The wheel belongs to the panel under the pointer.
        Inventory().SetSelectedItemIndex(0);
        Press({}, -1);
        EXPECT_EQ(Inventory().selectedItemIndex(), overUi ? 0 : 1) << "over the UI: " << overUi;
    }
}

TEST_F(LocalControl, EachAttackButtonDoesItsActionButNotOverTheUi) {
    const voxel::VoxelDefinition* stone = World().content().Voxel("Stone");
    voxel::VoxelWorld& serverWorld = *voxel::VoxelWorld::Instance(*s.group[0].runtime);
    glm::vec3 ahead{0.0f};
    // A stone block a metre and a half ahead of the eye, in the server's world and the client's.
    auto placeStone = [&] {
        ahead = Own().body().camera()->position() + Own().body().camera()->forward() * 1.5f;
        for (voxel::VoxelWorld* w : {&World(), &serverWorld}) w->PlaceVoxel(glm::dvec3(ahead), stone);
    };
    auto stoneLeft = [&] {
        voxel::Chunk* chunk = serverWorld.GetChunkAt(glm::dvec3(ahead), false);
        if (!chunk) return -1;
        const glm::ivec3 cell = glm::ivec3(glm::floor(ahead)) & 15;  // within its chunk
        return serverWorld.GetResistancePointsLeft(*chunk, voxel::VoxelIndex(cell.x, cell.y, cell.z));
    };
    NetworkPlayer& onServer = s.OnServer(*c1);
    const struct Row {
        const char* button;
        const char* key;
        std::function<void()> setUp;
        std::function<bool()> acted;
    } rows[] = {
        {"left button: the primary attack (a potion heals)", "Mouse0",
         [&] {
             Press({"6"});
             onServer.health = 150;
         },
         [&] { return onServer.health.get() > 150; }},
        {"X: the straight destroy", "X",
         [&] {
             PressZ();
             ASSERT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 600));
             placeStone();
         },
         [&] { return stoneLeft() >= 0 && stoneLeft() < stone->resistancePoints; }},
    };
    for (const Row& row : rows) {
        s.group.Step(40);  // past every cooldown
        row.setUp();
        PointerOverPanel();
        Press({row.key});
        s.group.Step(20);
        EXPECT_FALSE(row.acted()) << row.button << ", over the UI";
        Keys().cursorLocked = true;  // back to mouse look: the pointer is over nothing
        Press({row.key});
        EXPECT_TRUE(s.group.StepUntil(row.acted, 60)) << row.button;
        (*c1)->scenes().Find("Panel")->SetActive(false);
    }
}

TEST_F(LocalControl, TheRightButtonThrowsTheItemInHandButNotOverTheUi) {
    const voxel::ItemDefinition* planks = World().content().Item("Planks");
    auto droppedOnServer = [&] { return s.group[0]->scenes().FindObjectsOfType<game::NetworkItem>().size(); };
    Press({"7"});
    ASSERT_EQ(Hand(), "Planks");
    const float before = Inventory().GetItemQuantity(planks);
    Press({"Mouse1"});
    EXPECT_EQ(Inventory().GetItemQuantity(planks), before - 1);
    EXPECT_TRUE(s.group.StepUntil([&] { return droppedOnServer() == 1; }, 30)) << "the thrown block is in the world";
    PointerOverPanel();
    Press({"Mouse1"});
    s.group.Step(5);
    EXPECT_EQ(Inventory().GetItemQuantity(planks), before - 1) << "a click on a panel is the panel's";
    EXPECT_EQ(droppedOnServer(), 1u);
}

TEST_F(LocalControl, GoingIntoTheWaterAndOutAgainEachEmptyTheHand) {
    const voxel::VoxelDefinition* water = World().content().Voxel("Water");
    ASSERT_NE(water, nullptr);
    const glm::dvec3 feet = glm::dvec3(Own().transform().position());
    auto flood = [&](const voxel::VoxelDefinition* type) {
        voxel::PlaceOptions quiet;
        quiet.playSound = false;
        for (int dy = 0; dy <= 2; ++dy) World().PlaceVoxel(feet + glm::dvec3(0, dy, 0), type, quiet);
    };
    Press({"2"});
    ASSERT_EQ(Hand(), "Pistol");
    flood(water);
    s.group.Step(2);
    EXPECT_TRUE(Own().isSwimming());
    EXPECT_EQ(Hand(), "") << "in the water";
    Press({"1"});
    EXPECT_EQ(Hand(), "SwordCurved") << "an item may be taken while swimming";
    flood(nullptr);
    s.group.Step(2);
    EXPECT_FALSE(Own().isSwimming());
    EXPECT_EQ(Hand(), "") << "and is put away on climbing out";
}

TEST_F(LocalControl, TheUpperBodyTurnsWithTheLookOnEveryCopy) {
    PressZ();  // bare hands: the rig's own straight stance
    Keys().cursorLocked = true;
    Keyboard().devices.mouseDeltaY = 150;  // look up (y grows upward)
    s.group.Step();
    Keyboard().devices.mouseDeltaY = 0;
    s.group.Step(2);
    NetworkPlayer& own = Own();
    ASSERT_NE(own.body().spine(), nullptr);
    ASSERT_GT(own.body().camera()->forward().y, 0.3f);
    EXPECT_GT(glm::dot(own.body().spine()->forward(), own.body().camera()->forward()), 0.999f);
    NetworkPlayer& onServer = s.OnServer(*c1);
    EXPECT_TRUE(s.group.StepUntil([&] { return glm::dot(onServer.body().spine()->forward(), own.body().camera()->forward()) > 0.99f; }, 60))
        << "the server's copy looks up too";
    Press({"4"});  // the bow: its body turns aside, its arrows still fly along the look
    ASSERT_NE(own.body().arrowDirTransform(), nullptr);
    EXPECT_GT(glm::dot(own.body().arrowDirTransform()->forward(), own.body().camera()->forward()), 0.9999f);
}

TEST_F(LocalControl, NothingIsReadWhileTheInputIsSwitchedOff) {
    Press({"2"});
    World().input()->enabled = false;  // a menu or the console is open
    for (const char* key : {"1", "Space"}) Press({key});
    PressZ();
    Press({}, -1);
    EXPECT_EQ(Hand(), "Pistol");
    s.group.Step(10);
    EXPECT_EQ(ServerJumps(), 0);
}

TEST_F(LocalControl, HoldingShiftRunsUpToFullSpeedWithinHalfASecondAndBack) {
    Animator* animator = Own().body().animator();
    ASSERT_NE(animator, nullptr);
    Keyboard().devices.held = {"W"};
    s.group.Step(2);
    EXPECT_NEAR(animator->GetFloat("Speed"), 0.5f, 1e-4f) << "walking";
    Keyboard().devices.held = {"W", "LeftShift"};
    s.group.Step(31);
    EXPECT_GE(animator->GetFloat("Speed"), 1.0f);
    s.group.Step(90);
    EXPECT_LE(animator->GetFloat("Speed"), 1.0f + 1.0f / 60 + 1e-4f) << "held there";
    Keyboard().devices.held = {"W"};
    s.group.Step(31);
    EXPECT_LE(animator->GetFloat("Speed"), 0.5f);
    Keyboard().devices.held.clear();
    s.group.Step(2);
    EXPECT_EQ(animator->GetFloat("Speed"), 0.0f) << "standing";
}

}  // namespace
}  // namespace qs::test
