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
#include "game/objects/item_drops.h"
#include "support/temp_dir.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/player/first_person_controller.h"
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
        // The second step, with nothing held, lets the release be seen, so that pressing the same
        // key again counts as a new press.
        Keyboard().devices.held = std::move(held);
        Keyboard().devices.scroll = scroll;
        s.group.Step();
        Keyboard().devices.held.clear();
        Keyboard().devices.scroll = 0;
        s.group.Step();
    }
    // Z is set in the engine's key state rather than among the devices. BeginFrame stands between
    // press and release so that the two fall in different input frames.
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
        // Each call makes another panel and leaves it in the scene. A test that needs the pointer
        // free again has to lock the cursor or switch the panel off.
        GameObject& panel = (*c1)->scenes().Active().CreateObject("Panel", &canvas.transform());
        // Anchors from corner to corner stretch the panel over the whole canvas, so the exact
        // pointer position below hardly matters.
        panel.AddComponent<ui::RectTransform>().SetAnchors({0, 0}, {1, 1});
        panel.AddComponent<ui::Image>();
        Keys().cursorLocked = false;
        s.group.Step();
        ui::EventSystem::Current(**c1)->PointerMove(ui::PointerEventData::MOUSE, {400, 300});
        s.group.Step();
        // Checks that the pointer really is over the panel: otherwise a test that expects nothing
        // to happen would pass for the wrong reason.
        ASSERT_TRUE(ui::EventSystem::Current(**c1)->IsPointerOverGameObject());
    }
    // Counts from the start of the test, so callers compare with a count taken earlier.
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
    // The inventory index is looked up by item, since a key's number is a quick slot and not a
    // place in the inventory.
    for (const auto& c : cases) {
        Press({c.key});
        EXPECT_EQ(Inventory().selectedItemIndex(), IndexOf(c.item)) << "key " << c.key;
        EXPECT_EQ(Hand(), c.item) << "key " << c.key;
        // The local hand has changed by the time Press returns, while the server's copy gets some
        // frames to follow.
        ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(*c1).currentItemName.get() == c.item; }, 30)) << c.key;
    }
    // A quick item that has run out leaves the hand as it is.
    Press({"5"});
    ASSERT_EQ(Hand(), "Bomb");
    // Asks for far more potions than are held, to use them all up. The potion is the quick item of
    // key 6, so that key now has nothing to give and the bomb must stay.
    Inventory().ConsumeItem(World().content().Item("Potion"), 1000);
    Press({"6"});
    EXPECT_EQ(Hand(), "Bomb");
}

// The index runs 0, 1, 0, n - 1, 0, 3 through the scrolls below. A negative scroll goes forward
// and a positive one back, one entry for each unit.
TEST_F(LocalControl, TheWheelStepsThroughTheInventoryBothWaysAndWraps) {
    const int n = Inventory().count();
    ASSERT_GT(n, 2);
    Inventory().SetSelectedItemIndex(0);
    Press({}, -1);  // towards the user: the next entry
    EXPECT_EQ(Inventory().selectedItemIndex(), 1);
    EXPECT_EQ(Hand(), Inventory().items()[1].item->name);
    // Two notches back from entry 1: the first reaches 0, the second wraps to n - 1.
    Press({}, 1);
    Press({}, 1);
    EXPECT_EQ(Inventory().selectedItemIndex(), n - 1) << "back past the first entry to the last";
    Press({}, -1);
    EXPECT_EQ(Inventory().selectedItemIndex(), 0) << "on past the last to the first";
    Press({}, -3);
    EXPECT_EQ(Inventory().selectedItemIndex(), 3) << "a fast turn steps once per notch";
    // An empty hand has index -1, so one step forward lands on 0 by the same rule.
    Inventory().UnSelectItem();
    Press({}, -1);
    EXPECT_EQ(Inventory().selectedItemIndex(), 0) << "from an empty hand down starts at the first";
}

TEST_F(LocalControl, ZPutsTheItemAwayAndJumpFiresTheNetworkedTriggerAlsoOverTheUi) {
    // The free pointer has to come first, because the panel stays in place once it has been made.
    for (bool overUi : {false, true}) {
        if (overUi) PointerOverPanel();
        Press({"2"});
        ASSERT_EQ(Hand(), "Pistol");
        PressZ();
        EXPECT_EQ(Hand(), "") << "over the UI: " << overUi;
        EXPECT_EQ(Inventory().selectedItemIndex(), -1);
        // The first pass has already recorded a jump, so the second needs its own baseline.
        const int before = ServerJumps();
        Press({"Space"});
        EXPECT_TRUE(s.group.StepUntil([&] { return ServerJumps() == before + 1; }, 30)) << "over the UI: " << overUi;
        // The wheel belongs to the panel under the pointer.
        Inventory().SetSelectedItemIndex(0);
        Press({}, -1);
        // Starting from 0, the notch moves to 1 with a free pointer and is held back over the
        // panel.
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

TEST_F(LocalControl, TheRightButtonBuildsWithABlockInHandAndThrowsAnythingElseAsGDoes) {
    const voxel::ItemDefinition* bomb = World().content().Item("Bomb");
    const voxel::ItemDefinition* planks = World().content().Item("Planks");
    auto droppedOnServer = [&] { return s.group[0]->scenes().FindObjectsOfType<game::NetworkItem>().size(); };
    auto throws = [&](const char* key, bool thrown) {
        const float before = Inventory().GetItemQuantity(bomb);
        const std::size_t dropped = droppedOnServer();
        Press({key});
        EXPECT_EQ(Inventory().GetItemQuantity(bomb), before - (thrown ? 1 : 0)) << key;
        if (thrown) EXPECT_TRUE(s.group.StepUntil([&] { return droppedOnServer() == dropped + 1; }, 30)) << key;
        else EXPECT_EQ(droppedOnServer(), dropped) << key;
    };
    Press({"5"});
    ASSERT_EQ(Hand(), "Bomb");
    throws("Mouse1", true);
    throws("G", true);
    PointerOverPanel();
    throws("Mouse1", false);  // a click on a panel is the panel's
    throws("G", true);        // a key is not
    (*c1)->scenes().Find("Panel")->SetActive(false);
    Keys().cursorLocked = true;

    // A block in hand is built against the block the crosshair rests on, not thrown.
    ASSERT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 600));
    voxel::VoxelWorld& serverWorld = *voxel::VoxelWorld::Instance(*s.group[0].runtime);
    const glm::dvec3 pivot(World().pivotOffset.x, 0, World().pivotOffset.z);
    const glm::dvec3 ahead = glm::dvec3(Own().body().camera()->position() + Own().body().camera()->forward() * 2.5f) - pivot;
    for (voxel::VoxelWorld* w : {&World(), &serverWorld}) w->PlaceVoxel(ahead, World().content().Voxel("Stone"));
    Press({"7"});
    ASSERT_EQ(Hand(), "Planks");
    s.group.Step(2);
    ASSERT_TRUE(World().crosshairHit.isOnBlock());
    const glm::dvec3 cell = World().crosshairHit.voxelCenter + glm::dvec3(World().crosshairHit.normal);
    const float before = Inventory().GetItemQuantity(planks);
    const float bombs = Inventory().GetItemQuantity(bomb);
    Press({"Mouse1"});
    EXPECT_EQ(Inventory().GetItemQuantity(planks), before - 1);
    EXPECT_TRUE(s.group.StepUntil([&] {
        const voxel::VoxelDefinition* built = serverWorld.GetVoxelDefinition(cell);
        return built && built->name == "Planks";
    }, 30));
    EXPECT_EQ(Inventory().GetItemQuantity(bomb), bombs) << "nothing else left the hand";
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
    // Each of these would show if it were read: 1 takes the sword, Space jumps, and Z and the
    // wheel below change the hand.
    for (const char* key : {"1", "Space"}) Press({key});
    PressZ();
    Press({}, -1);
    EXPECT_EQ(Hand(), "Pistol");
    // Leaves time for a jump to arrive, so that a count of 0 means none was sent.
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

TEST_F(LocalControl, TheClickThatCapturesThePointerOnlyCapturesIt) {
    ASSERT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 600));
    NetworkPlayer& onServer = s.OnServer(*c1);
    Press({"6"});  // a potion: the primary attack drinks it
    s.group.Step(40);
    onServer.health = 150;
    Keys().cursorLocked = false;  // Escape gave the pointer back; nothing of the HUD lies under it
    Press({"Mouse0"});
    EXPECT_TRUE(Keys().cursorLocked) << "the click took the pointer";
    s.group.Step(20);
    EXPECT_EQ(onServer.health.get(), 150) << "and did nothing else";
    Press({"Mouse0"});
    EXPECT_TRUE(s.group.StepUntil([&] { return onServer.health.get() > 150; }, 60)) << "the next click drinks";
}

TEST_F(LocalControl, FlightCrouchingAndTheCharacterLightFollowTheirKeys) {
    ASSERT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 600));
    auto& body = *Own().GetComponent<voxel::FirstPersonController>();
    const float ground = Own().transform().position().y;
    // Open air above, whatever tree the start spot stands under.
    const glm::dvec3 feet = glm::dvec3(Own().transform().position()) - glm::dvec3(World().pivotOffset.x, 0, World().pivotOffset.z);
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) World().PlaceVoxel(feet + glm::dvec3(dx, dy + 0.5, dz), nullptr);
    Press({"F"});
    ASSERT_TRUE(body.isFlying());
    Keyboard().devices.held = {"Q"};
    s.group.Step(30);
    const float risen = Own().transform().position().y;
    EXPECT_NEAR(risen - ground, body.flySpeed * 0.5f, 0.3f) << "Q flies up";
    Keyboard().devices.held.clear();
    s.group.Step(30);
    EXPECT_NEAR(Own().transform().position().y, risen, 0.01f) << "a flyer does not fall";
    Keyboard().devices.held = {"E"};
    s.group.Step(10);
    EXPECT_LT(Own().transform().position().y, risen - 0.5f) << "E flies down";
    Keyboard().devices.held.clear();
    Press({"F"});
    EXPECT_FALSE(body.isFlying());
    EXPECT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 300)) << "and falls";

    const float eye = body.cameraPivot->localPosition().y;
    Press({"C"});
    EXPECT_TRUE(body.isCrouching());
    EXPECT_FLOAT_EQ(body.cameraPivot->localPosition().y, eye - body.crouchEyeDrop);
    Press({"C"});
    EXPECT_FLOAT_EQ(body.cameraPivot->localPosition().y, eye);

    EXPECT_FALSE(World().characterLight.on);
    Press({"L"});
    ASSERT_TRUE(World().characterLight.on);
    const glm::dvec3 pivot(World().pivotOffset.x, 0, World().pivotOffset.z);
    EXPECT_LT(glm::distance(World().characterLight.position + pivot, glm::dvec3(Own().body().camera()->position())), 0.01);
    Press({"L"});
    EXPECT_FALSE(World().characterLight.on);
}

TEST_F(LocalControl, TheInteractKeyBringsTheItemInFrontWithinReachAndNothingFurther) {
    auto CopyOfItem = [&]() -> game::NetworkItem& { return *(*c1)->scenes().FindObjectsOfType<game::NetworkItem>().front(); };
    ASSERT_TRUE(s.group.StepUntil([&] { return Own().GetComponent<CharacterController>()->isGrounded(); }, 600));
    Runtime& server = *s.group[0].runtime;
    voxel::VoxelWorld& serverWorld = *voxel::VoxelWorld::Instance(server);
    const voxel::ItemDefinition* fork = World().content().Item("Fork");
    const Transform& eye = *Own().body().camera();
    // A fork lying on a stone block two metres ahead, at eye height: out of its pickup zone's reach.
    const glm::vec3 ahead = eye.position() + glm::normalize(glm::vec3(eye.forward().x, 0, eye.forward().z)) * 2.0f;
    const glm::dvec3 pivot(World().pivotOffset.x, 0, World().pivotOffset.z);
    const glm::dvec3 block = glm::dvec3(ahead) - pivot - glm::dvec3(0, 0.9, 0);
    for (voxel::VoxelWorld* w : {&World(), &serverWorld}) w->PlaceVoxel(block, World().content().Voxel("Stone"));
    GameObject* made = game::ItemDrops::Of(server).DropItem(serverWorld.content().Item("Fork"), glm::vec3(voxel::VoxelWorld::SnapToCell(block) + pivot) + glm::vec3(0, 0.8f, 0), {1, 0, 0, 0});
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(net::NetworkServer::For(server).Spawn(*made));
    const float before = Inventory().GetItemQuantity(fork);
    s.group.Step(90);  // it has settled and may be picked up
    EXPECT_FLOAT_EQ(Inventory().GetItemQuantity(fork), before) << "not touched";
    // Faced squarely, as a player turns to what it wants.
    const glm::vec3 lying = CopyOfItem().transform().position() - eye.position();
    Own().GetComponent<voxel::FirstPersonController>()->SetYaw(glm::degrees(std::atan2(lying.x, lying.z)));
    s.group.Step(2);
    Press({"T"});
    EXPECT_TRUE(s.group.StepUntil([&] { return Inventory().GetItemQuantity(fork) == before + 1; }, 120)) << "it came";

    // Nothing further than reach comes, and a ray from elsewhere than the eye is refused.
    GameObject* far = game::ItemDrops::Of(server).DropItem(serverWorld.content().Item("Fork"),
                                                          glm::vec3(voxel::VoxelWorld::SnapToCell(block) + pivot) + glm::vec3(0, 0.8f, 0) +
                                                              glm::normalize(lying) * 3.0f,
                                                          {1, 0, 0, 0});
    ASSERT_TRUE(net::NetworkServer::For(server).Spawn(*far));
    s.group.Step(90);
    Press({"T"});
    s.group.Step(60);
    EXPECT_FLOAT_EQ(Inventory().GetItemQuantity(fork), before + 1);
    Own().SendCommand(&NetworkPlayer::CmdInteract, eye.position() + glm::vec3(30, 0, 0), eye.forward());
    EXPECT_TRUE(s.group.StepUntil(
        [&] { return s.group[0].log.Contains("Command CmdInteract dropped: argument origin too far from the player's eye"); }, 30));
}

TEST(QuickSave, TheHostSavesAndLoadsItsGameAloneAndAClientIsToldItCannot) {
    TempDir saves;
    SpineSession s;
    TestRuntime& host = s.Host();
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*host)->isInitialized(); }, 200000));
    s.group.Step(2);
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*host);
    world.settings.saveFolder = saves.str();
    // Control held over a frame, or both keys tapped between two frames as a quick hand does.
    auto chord = [&](TestRuntime& on, Key key, bool tap = false) {
        InputState& k = on->Static<InputState>();
        k.BeginFrame();
        k.SetKey(Key::LeftControl, true);
        k.SetKey(key, true);
        if (!tap) {
            s.group.Step();
            k.BeginFrame();
        }
        k.SetKey(Key::LeftControl, false);
        k.SetKey(key, false);
        s.group.Step();
        if (tap) k.BeginFrame();
    };
    const glm::dvec3 cell = glm::dvec3(SpineSession::LocalPlayer(host)->transform().position()) + glm::dvec3(3, 1, 0);
    world.PlaceVoxel(cell, world.content().Voxel("Brick"));
    voxel::PlayerInventory& own = *SpineSession::LocalPlayer(host)->inventory();
    own.ConsumeItem(world.content().Item("Bomb"), 2);
    chord(host, Key::F4);
    ASSERT_TRUE(s.group.StepUntil([&] { return host.log.Contains("Game saved."); }, 600));
    EXPECT_NE(host->prefs().GetString("Inventory").find("\"Bomb\":3"), std::string::npos);

    world.PlaceVoxel(cell, nullptr);
    own.ConsumeItem(world.content().Item("Bomb"), 3);
    chord(host, Key::F3, true);
    EXPECT_TRUE(host.log.Contains("Game loaded."));
    EXPECT_EQ(world.GetVoxelDefinition(cell), world.content().Voxel("Brick")) << "the saved block is back";
    EXPECT_FLOAT_EQ(own.GetItemQuantity(world.content().Item("Bomb")), 3) << "and the saved bombs";

    TestRuntime& client = s.Join("c1");
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*client)->isInitialized(); }, 200000));
    chord(host, Key::F3);
    EXPECT_TRUE(host.log.Contains("A game is loaded only while no other player is in it."));
    chord(client, Key::F4);
    EXPECT_TRUE(client.log.Contains("Only the host saves and loads the game."));
}

}  // namespace
}  // namespace qs::test
