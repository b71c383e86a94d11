// The program's runtime takes the remote-service settings and the window's lobby starts the
// download on every visit.
#include "engine/runtime.h"
#include "game/app/program.h"
#include "game/scenes/lobby_scene.h"
#include "game/startup/config_loader.h"
#include "game/startup/scene_keyword.h"
#include "support/https_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(LobbyConfig, EveryVisitToTheLobbyDownloadsTheConfiguration) {
    test::HttpsTestServer server;
    server.Route("/Config.xml", {.body = "<r><LoadingAd_Quarrystead_Android>False</LoadingAd_Quarrystead_Android></r>"});
    test::TempDir data;
    ProgramOptions options;
    options.dataDir = data.str();
    options.configUrl = server.Url("/Config.xml");
    options.caFile = server.caFile();
    auto runtime = MakeProgramRuntime(options, "game");
    Runtime& r = *runtime;
    RegisterLobbyScene(r, {.backdrop = false});
    for (int visit = 1; visit <= 2; ++visit) {
        r.scenes().LoadScene(SceneKeyword::LOBBY);
        ASSERT_TRUE(test::StepUntilAnswered(r, [&] { return ConfigLoader::Data(r).size() == static_cast<std::size_t>(visit); }));
    }
    std::string value;
    EXPECT_TRUE(ConfigLoader::TryGetValue(r, "LoadingAd", ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value));
    EXPECT_EQ(value, "False");
    EXPECT_EQ(server.Count("/Config.xml"), 2);
}

}  // namespace
}  // namespace qs::game
