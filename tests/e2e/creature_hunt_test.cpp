// The real programs over ENet on loopback: a dedicated server with its spawners on and a headless
// bot that hunts on the island it grows. The bot's log shows creatures coming into its view, a
// creature it killed and the loot of that creature picked up, and creatures leaving its view as
// it walks away; afterwards the server and the bot print the same world hash. Both programs read
// the game's content with one change: the island's spawners make pigs, plenty of them, so the hunt
// meets its quarry whatever the timing of the server's spawns, and nothing hunts the hunter.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace qs {
namespace {

using namespace std::chrono_literals;

std::string WorldHashLine(const std::string& output) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("\nworld hash ([0-9a-f]{16}) over (\\d+) modified chunks"))) return {};
    return m[1].str() + " " + m[2].str();
}

// A content folder that is the game's own but for the spawners of world.json: every populator
// and periodic spawner makes pigs.
std::string PigIsland(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(QS_SOURCE_DIR) / "assets";
    const fs::path assets = root / "assets";
    fs::create_directories(assets / "game");
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "game") fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(source / "game"))
        if (entry.path().filename() != "world.json") fs::create_symlink(entry.path(), assets / "game" / entry.path().filename());
    std::ifstream in(source / "game" / "world.json");
    nlohmann::json world = nlohmann::json::parse(in);
    const nlohmann::json land = {"Beach", "Grassland", "Jungle", "Swamp", "Mountain"};
    world["populators"] = nlohmann::json::array({{{"name", "PigHunt"}, {"seed", 5.5}, {"spawnProbability", 0.3},
                                                  {"minInstances", 2}, {"maxInstances", 3}, {"allowedBiomes", land},
                                                  {"prefabs", {"Pig"}}}});
    world["periodicSpawners"] = nlohmann::json::array({{{"name", "PigHunt"}, {"areaCenter", {0, 0, 0}}, {"areaSize", {240, 0, 240}},
                                                        {"prefabs", {"Pig"}}, {"allowedBiomes", land}}});
    std::ofstream(assets / "game" / "world.json") << world.dump(2);
    return assets.string();
}

// The items each kind may drop, from the content the programs read.
std::map<std::string, std::set<std::string>> LootByKind() {
    std::ifstream in(std::string(QS_SOURCE_DIR) + "/assets/game/creatures.json");
    const nlohmann::json content = nlohmann::json::parse(in, nullptr, false);
    std::map<std::string, std::set<std::string>> out;
    if (content.is_discarded()) return out;
    for (const auto& [kind, k] : content["kinds"].items())
        for (const auto& row : k["loot"]) out[kind].insert(row["item"].get<std::string>());
    return out;
}

// The hunter: it turns to the nearest creature it sees, steps toward it and shoots, then turns
// to the nearest item and steps over it, again and again; at last it walks far away in a line.
std::string HunterScript() {
    std::ostringstream s;
    s << "wait 6\nselect Musket\nwait 0.5\n";
    for (int i = 0; i < 6; ++i)
        s << "aim nearest creature\nwalk forward 1\naim nearest creature\nattack\nwait 1.6\naim nearest item\n"
             "walk forward 1.2\n";
    s << "look 0 0\nwalk forward 30\nwait 2\n";
    return s.str();
}

TEST(CreatureHunt, ABotSeesCreaturesKillsOnePicksUpItsLootAndLeavesTheRestBehind) {
    const std::string discoveryPort = test::FreeUdpPortText();
    test::TempDir dir;
    // Both programs read the same content, as a server and its clients must.
    struct Content {
        explicit Content(const std::string& folder) { ::setenv("QS_ASSETS_DIR", folder.c_str(), 1); }
        ~Content() { ::unsetenv("QS_ASSETS_DIR"); }
    } content(PigIsland(dir.path()));
    auto args = [&](std::vector<std::string> a, const std::string& name, const std::string& exitAfter) {
        a.insert(a.end(), {"--discovery-port", discoveryPort, "--discovery-address", "127.255.255.255", "--world-hash",
                           "--exit-after", exitAfter, "--data-dir", dir.str() + "/" + name});
        return a;
    };
    const std::string script = dir.str() + "/hunter.bot";
    std::ofstream(script) << HunterScript();

    // A fixed island, whose creatures stand where its seed grows them.
    test::ChildProcess server("quarrystead-server", args({"--port", "0", "--seed", "1234"}, "server", "240"));
    ASSERT_TRUE(server.WaitForOutput("Server listening on port", 20s)) << server.Output();
    std::smatch m;
    const std::string out = server.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Server listening on port (\\d+)")));
    test::ChildProcess bot("quarrystead", args({"--headless", "--connect", "127.0.0.1:" + m[1].str(), "--bot", script}, "bot", "200"));
    ASSERT_TRUE(bot.WaitForOutput("Bot finished its script", 200s)) << bot.Output();
    for (test::ChildProcess* p : {&bot, &server}) {
        p->Signal(SIGTERM);
        ASSERT_EQ(p->Wait(30s), 0) << p->Output();
    }
    const std::string log = bot.Output();

    // What came into view and what left it, by net id.
    std::map<std::string, std::string> seen;  // net id -> kind
    std::set<std::string> killed;
    const std::regex came("Creature (\\w+) came into view \\(net id (\\d+)\\)"), gone("Creature \\w+ left the view \\(net id (\\d+)\\)"),
        kill("Bot killed (\\w+) \\(net id (\\d+)\\)"), picked("Bot picked up \\d+ (\\w+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), came); it != std::sregex_iterator(); ++it) seen[(*it)[2]] = (*it)[1];
    ASSERT_FALSE(seen.empty()) << "creatures came into view\n" << log;

    // A kill, and after it an item of what that kind drops picked up.
    const auto loot = LootByKind();
    bool pickedLoot = false;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kill); it != std::sregex_iterator() && !pickedLoot; ++it) {
        killed.insert((*it)[2]);
        const std::string kind = (*it)[1];
        const std::size_t after = static_cast<std::size_t>(it->position());
        for (auto p = std::sregex_iterator(log.begin() + static_cast<std::ptrdiff_t>(after), log.end(), picked);
             p != std::sregex_iterator(); ++p)
            if (loot.count(kind) && loot.at(kind).count((*p)[1])) pickedLoot = true;
    }
    EXPECT_FALSE(killed.empty()) << "the bot killed a creature\n" << log;
    EXPECT_TRUE(pickedLoot) << "and picked up what such a creature drops\n" << log;

    // Walking away, it left living creatures behind: gone from its view once it walked off, not
    // killed by it.
    const std::size_t away = log.find("Bot: walk forward 30");
    ASSERT_NE(away, std::string::npos) << log;
    std::set<std::string> leftOnTheWay;
    for (auto it = std::sregex_iterator(log.begin() + static_cast<std::ptrdiff_t>(away), log.end(), gone); it != std::sregex_iterator(); ++it)
        leftOnTheWay.insert((*it)[1]);
    bool leftAlive = false;
    for (const std::string& id : leftOnTheWay) leftAlive |= !killed.count(id);
    EXPECT_TRUE(leftAlive) << "a creature it did not kill left its view\n" << log;

    const std::string hash = WorldHashLine(server.Output());
    ASSERT_FALSE(hash.empty()) << server.Output();
    EXPECT_EQ(WorldHashLine(log), hash) << "the bot holds the server's terrain\n" << log;
}

}  // namespace
}  // namespace qs
