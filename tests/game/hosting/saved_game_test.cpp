// A game hosted from the lobby, saved from the pause menu and continued from the lobby: the edited
// terrain and the host's inventory come back, and a new game replaces the kept world; a continue
// without a readable save starts fresh, says so, and keeps an unreadable file aside. And the
// character chosen in the lobby is the one the server makes.
#include "engine/preferences.h"
#include "engine/render/renderer.h"
#include "game/frontend/character_select.h"
#include "game/hosting/ingame_menu.h"
#include "game/player/network_character_model.h"
#include "game/world/world_persistence.h"
#include "game/startup/scene_keyword.h"
#include "support/lobby_session.h"
#include "support/temp_dir.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"
#include "voxel/world_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace qs::game {
namespace {

using test::SpineSession;
using test::TestRuntime;

NetworkPlayer* Own(TestRuntime& t) { return SpineSession::LocalPlayer(t); }

// From the lobby into a hosted game: a new one, or the last one continued.
void Host(SpineSession& s, TestRuntime& t, bool continued) {
    MainMenu& menu = test::Menu(t);
    if (continued)
        menu.LoadingWorld();
    else
        menu.HostGame();
    ASSERT_TRUE(s.group.StepUntil([&] { return Own(t) && voxel::VoxelWorld::Instance(*t)->isInitialized(); }, 600));
    s.group.Step(5);
}

void BackToLobby(SpineSession& s, TestRuntime& t) {
    t->scenes().FindObjectOfType<IngameMenu>()->ReturnToLobby();
    ASSERT_TRUE(s.group.StepUntil([&] { return t->scenes().ActiveName() == SceneKeyword::LOBBY && t->scenes().FindObjectOfType<MainMenu>(); }, 60));
    s.group.Step(2);
}

// A lobby whose hosted games keep their world in `data`, as the programs' do.
TestRuntime& KeepingLobby(SpineSession& s, const test::TempDir& data, std::function<void(Runtime&)> also = {}) {
    return test::AddLobby(s, "host", {.dataDir = data.str(), .beforeLobby = [also](Runtime& r) {
                                          WorldPersistence::Settings(r).enabled = true;
                                          if (also) also(r);
                                      }});
}

TEST(SavedGame, ASavedGameContinuedFromTheLobbyHasItsTerrainAndTheHostsInventory) {
    test::TempDir data;
    SpineSession s;
    TestRuntime& t = KeepingLobby(s, data);
    Host(s, t, false);
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*t);
    const Handle<voxel::VoxelWorld> first(&world);
    const glm::dvec3 spot = glm::dvec3(Own(t)->transform().position()) + glm::dvec3(2, 3, 0);
    const voxel::VoxelDefinition* brick = world.content().Voxel("Brick");
    ASSERT_TRUE(world.PlaceVoxel(spot, brick));
    const voxel::ItemDefinition* bomb = world.content().Item("Bomb");
    const float bombs = Own(t)->serverInventory().Quantity(bomb);
    ASSERT_GE(bombs, 3);
    // Two bombs spent, on the server and in the player's own inventory, as a throw spends them.
    Own(t)->serverInventory().Take(bomb, 2);
    Own(t)->inventory()->ConsumeItem(bomb, 2);
    // Saved from the menu while the kept world's own save is still being written: the menu's
    // waits for it, and holds the world as it is now.
    WorldPersistence& kept = *WorldPersistence::Instance(*t);
    ASSERT_TRUE(s.group.StepUntil([&] { return kept.figures().written > 0; }, 600)) << "a new world is written at once";
    ASSERT_TRUE(kept.SaveNow());
    t->scenes().FindObjectOfType<IngameMenu>()->SaveGame();
    ASSERT_TRUE(s.group.StepUntil([&] { return t.log.Contains("Game saved."); }, 600));
    EXPECT_EQ(kept.figures().written, 3u);
    EXPECT_FALSE(t.log.Contains("The game could not be saved."));
    BackToLobby(s, t);

    Host(s, t, true);
    voxel::VoxelWorld& again = *voxel::VoxelWorld::Instance(*t);
    // By its life, not its address: the allocator may well put the new world where the old was.
    EXPECT_EQ(first.Get(), nullptr) << "a world of its own, not the first game's";
    EXPECT_EQ(again.GetVoxelDefinition(spot), brick) << "the edit is back";
    EXPECT_EQ(Own(t)->serverInventory().Quantity(bomb), bombs - 2) << "what the server holds";
    EXPECT_EQ(Own(t)->inventory()->GetItemQuantity(bomb), bombs - 2) << "what the player's panel holds";
    // An edit and a bomb spent after the save are kept all the same: the world, and what the
    // host carries with it, are saved when the game ends.
    const glm::dvec3 later = spot + glm::dvec3(0, 1, 0);
    ASSERT_TRUE(again.PlaceVoxel(later, brick));
    Own(t)->serverInventory().Take(bomb, 1);
    Own(t)->inventory()->ConsumeItem(bomb, 1);
    BackToLobby(s, t);
    Host(s, t, true);
    EXPECT_EQ(voxel::VoxelWorld::Instance(*t)->GetVoxelDefinition(later), brick);
    EXPECT_EQ(Own(t)->inventory()->GetItemQuantity(bomb), bombs - 3);
    BackToLobby(s, t);

    // A new game starts with the initial items and untouched terrain, whatever was saved, and
    // its world is the one kept from then on.
    Host(s, t, false);
    EXPECT_NE(voxel::VoxelWorld::Instance(*t)->GetVoxelDefinition(spot), brick);
    EXPECT_EQ(Own(t)->serverInventory().Quantity(bomb), bombs);
    BackToLobby(s, t);
    Host(s, t, true);
    EXPECT_NE(voxel::VoxelWorld::Instance(*t)->GetVoxelDefinition(spot), brick) << "the new world was continued";
}

TEST(SavedGame, AFileThatCannotBeContinuedIsMovedAsideAndAFreshWorldStarts) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no save at all
        bool continued;
        const char* message;  // nullptr: none
    } cases[] = {
        {"continue without a save", nullptr, true, "No saved game 'default' to continue: a fresh world starts"},
        {"continue an unreadable save", "not a save at all", true,
         "The saved game 'default' could not be read and was put aside: a fresh world starts"},
        {"a new game beside an unreadable save", "not a save at all", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        const auto saves = data.path() / "saves";
        std::filesystem::create_directories(saves);
        if (c.file) std::ofstream(saves / "default.qsworld") << c.file;
        SpineSession s;
        TestRuntime& t = KeepingLobby(s, data, [](Runtime& r) {
            r.prefs().SetInt("IdLastGame", 0);
            r.prefs().SetInt("SeedLastGame", 4242);
        });
        Host(s, t, c.continued);
        if (c.message) {
            EXPECT_EQ(t.log.CountContaining(LogLevel::Warning, c.message), 1) << "the log and the HUD say it";
        }
        if (c.continued) {
            EXPECT_EQ(voxel::VoxelWorld::Instance(*t)->world().seed, 4242) << "the last game's island";
        }
        if (c.file) {
            std::ifstream kept(saves / "default.qsworld.unreadable-1");
            std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, c.file) << "kept as it was";
        }
        // The game goes on, and keeps its world in a new file beside the one kept aside.
        ASSERT_TRUE(s.group.StepUntil([&] { return WorldPersistence::Instance(*t)->figures().written > 0; }, 600));
        EXPECT_EQ(voxel::WorldSave::Inspect((saves / "default.qsworld").string(), *std::make_unique<voxel::SaveMeta>(), nullptr),
                  voxel::SaveState::Readable);
    }
}

TEST(CharacterChoice, TheServerMakesTheCharacterTheClientChoseAndRefusesOneItHasNot) {
    struct Case {
        std::int32_t chosen;
        std::int32_t worn;
        bool refused;
    } cases[] = {{3, 3, false}, {0, 0, false}, {99, 0, true}, {-1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        SpineSession s;
        TestRuntime& host = s.Host();
        TestRuntime& guest = s.Join("guest", [&c](Runtime& r) { CharacterSelect::SetSelectedCharacter(r, c.chosen); });
        s.group.Step(3);
        NetworkPlayer& onServer = s.OnServer(guest);
        auto* model = onServer.GetComponent<NetworkCharacterModel>();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->characterIndex.get(), c.worn);
        EXPECT_EQ(host.log.CountContaining(LogLevel::Warning, "which this game does not have"), c.refused ? 1 : 0);
        // Every copy wears it: the guest's own and the host's.
        auto* own = Own(guest)->GetComponent<NetworkCharacterModel>();
        EXPECT_EQ(own->characterIndex.get(), c.worn);
        EXPECT_EQ(onServer.GetComponent<Renderer>()->model, model->characters[static_cast<std::size_t>(c.worn)]);
        EXPECT_EQ(Own(guest)->GetComponent<Renderer>()->model, own->characters[static_cast<std::size_t>(c.worn)]);
    }
}

}  // namespace
}  // namespace qs::game
