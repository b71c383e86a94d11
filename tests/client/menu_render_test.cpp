// The lobby and the respawn menu drawn offscreen and compared with checked-in pictures within a
// tolerance: the lobby's panels over its island (the drift stopped at a fixed point), and the
// respawn menu with its free-respawn count. QS_WRITE_REFERENCE=1 writes the pictures again.
#include "client/client_app.h"
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "game/frontend/backdrop_camera.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/hosting/ingame_menu.h"
#include "game/scenes/game_content.h"
#include "game/scenes/game_menus.h"
#include "game/scenes/lobby_scene.h"
#include "game/startup/scene_keyword.h"
#include "gl_scene.h"
#include "support/runtime_fixture.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qs::client {
namespace {

const std::string DATA = std::string(QS_SOURCE_DIR) + "/tests/client/data/";

class MenuRenderTest : public ::testing::Test {
protected:
    void Open(int width, int height) {
        ClientSettings settings;
        settings.window.width = width;
        settings.window.height = height;
        settings.window.hidden = true;
        settings.window.vsync = false;
        settings.graphics.viewDistance = 8;
        settings.fixedTimestep = true;
        app = std::make_unique<ClientApp>(*rt, settings);
        if (!app->Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    }
    // Frames until `done` holds for a few frames running; false after `limit`.
    bool FramesUntil(const std::function<bool()>& done, int limit = 3000) {
        int steady = 0;
        for (int i = 0; i < limit && steady < 5; ++i) {
            rt->WaitForWorkers();
            if (!app->Frame(1.0 / 60)) return false;
            steady = done() ? steady + 1 : 0;
        }
        return steady >= 5;
    }
    void Compare(const std::string& name, double meanLimit, double fractionLimit) {
        const Image shot = app->Capture();
        const std::string path = DATA + name;
        if (std::getenv("QS_WRITE_REFERENCE")) {
            ASSERT_TRUE(shot.WritePng(path));
            GTEST_SKIP() << "reference written to " << path;
        }
        const Image reference = Image::Load(path);
        ASSERT_FALSE(reference.empty()) << path;
        const ImageDifference d = CompareImages(shot, reference, 48);
        EXPECT_FALSE(d.sizeMismatch);
        EXPECT_LT(d.meanAbsolute, meanLimit) << name;
        EXPECT_LT(d.fractionOver, fractionLimit) << name;
    }

    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    std::unique_ptr<ClientApp> app;
};

TEST_F(MenuRenderTest, TheLobbyLooksLikeItsReferencePicture) {
    Open(640, 360);
    game::GameContentSettings content;
    content.workerThreads = 2;
    game::RegisterGameContent(*rt, content);
    game::LobbySceneSettings lobby;
    lobby.viewDistance = 8;
    lobby.obeyServerMode = false;
    game::RegisterLobbyScene(*rt, lobby);
    rt->scenes().LoadScene(game::SceneKeyword::LOBBY);
    ASSERT_TRUE(app->Frame(1.0 / 60));
    auto* camera = rt->scenes().FindObjectOfType<game::BackdropCamera>();
    ASSERT_NE(camera, nullptr) << "the lobby has its backdrop";
    camera->drifting = false;
    camera->driftTime = 60;  // a quarter of the way round, where the picture was taken
    ASSERT_TRUE(FramesUntil([&] {
        voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(*rt);
        return world && world->isInitialized() && world->pendingGenerations() == 0 && app->terrain() &&
               app->terrain()->jobsInFlight() == 0 && rt->clock().time() > 4;  // the carousel has settled too
    })) << "the island never finished growing";
    // Drivers round a few edges differently and the sea moves; a missing panel, a missing
    // island or a wrong colour changes far more than this.
    Compare("lobby_reference.png", 6.0, 0.06);
}

TEST_F(MenuRenderTest, TheRespawnMenuLooksLikeItsReferencePicture) {
    Open(640, 360);
    game::FreeRespawnesController::AddFreeSpawns(rt->prefs(), 2);
    Scene& scene = rt->scenes().Active();
    scene.CreateObject("EventSystem").AddComponent<ui::EventSystem>();
    // The dead player's controller is off, and wants no crosshair over the menu.
    rt->Static<ui::Screen>().crosshairWithoutController = false;
    game::BuildGameMenus(scene);
    ASSERT_TRUE(app->Frame(1.0 / 60));
    auto* menu = rt->scenes().FindObjectOfType<game::IngameMenu>();
    ASSERT_NE(menu, nullptr);
    menu->respawnMenu->SetActive(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app->Frame(1.0 / 60));
    Compare("respawn_menu_reference.png", 2.0, 0.01);
}

}  // namespace
}  // namespace qs::client
