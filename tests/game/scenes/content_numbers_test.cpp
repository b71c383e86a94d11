// The game's own content files with numbers a float cannot hold: each is reported with its file
// and key, and the field keeps its built-in value while the rest of the template loads.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

// The shipped assets with a player.json changed by `edit`.
void WriteAssets(const fs::path& to, const std::function<void(nlohmann::json&)>& edit) {
    const fs::path from = QS_SOURCE_DIR "/assets";
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.path().filename() != "game") fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    fs::copy(from / "game", to / "game", fs::copy_options::recursive);
    std::ifstream in(to / "game" / "player.json");
    nlohmann::json player = nlohmann::json::parse(in);
    in.close();
    edit(player);
    std::ofstream(to / "game" / "player.json") << player.dump(2);
}

TEST(ContentNumbers, APlayerTunableOutOfFloatRangeIsReportedAndKeepsItsDefault) {
    TempDir assets;
    WriteAssets(assets.path(), [](nlohmann::json& p) {
        p["meleeRange"] = 1e300;
        p["meleeHitDelay"] = 0.25;
        p["startPosition"] = {12, 1e300, 12};
        p["initialItems"][0]["quantity"] = -1e40;
    });
    LogCapture log;
    RuntimeOptions options;
    options.assetsDir = assets.str();
    options.consoleLog = false;
    options.configureLog = [&](Log& l) { log.AttachTo(l); };
    Runtime r(options);
    game::RegisterGameContent(r);
    GameObject* o = r.templates().Instantiate(game::GameTemplates::PLAYER, r.scenes().Active());
    ASSERT_NE(o, nullptr);
    const game::NetworkPlayer& built = *o->GetComponent<game::NetworkPlayer>();

    const std::string range = "from -3.4028234663852886e+38 to 3.4028234663852886e+38";
    EXPECT_EQ(log.Count(LogLevel::Error, "player.json: \"meleeRange\" must be a number " + range + ", not 1e+300; 3 is used"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "player.json: \"quantity\" must be a number " + range + ", not -1e+40; 1 is used"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "player.json: \"startPosition\" must be three numbers " + range +
                                             ", not [12,1e+300,12]; the built-in value is used"),
              1);
    EXPECT_EQ(built.config().melee.meleeRange, 3.0f);
    EXPECT_EQ(built.config().melee.meleeHitDelay, 0.25f) << "the rest of the file is read";
    ASSERT_FALSE(built.config().initialItems.empty());
    EXPECT_EQ(built.config().initialItems[0].quantity, 1);
    EXPECT_EQ(o->transform().position(), glm::vec3(12, 90, 12));
}

}  // namespace
}  // namespace qs::test
