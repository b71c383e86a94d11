// The program's lying time of dropped items reaches the game scene's sweeper; without one the
// sweeper keeps its own default.
#include "engine/runtime.h"
#include "game/app/program.h"
#include "game/objects/item_sweeper.h"
#include "game/startup/scene_keyword.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(ItemLyingTime, TheOptionReachesTheGameScenesSweeper) {
    for (const auto& [option, expected] : {std::pair{0.0, ItemSweeperSettings{}.lyingTime}, std::pair{42.0, 42.0f}}) {
        test::TempDir data;
        ProgramOptions options;
        options.dataDir = data.str();
        options.dedicated = true;
        options.itemLyingTime = option;
        auto runtime = MakeProgramRuntime(options, "server");
        runtime->scenes().LoadScene(SceneKeyword::GAME);
        runtime->Step(0);
        const auto sweepers = runtime->scenes().FindObjectsOfType<ItemSweeper>();
        ASSERT_EQ(sweepers.size(), 1u);
        EXPECT_EQ(sweepers[0]->settings.lyingTime, expected) << "option " << option;
    }
}

}  // namespace
}  // namespace qs::game
