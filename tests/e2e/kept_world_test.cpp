// Worlds kept across runs, with the real programs on loopback: a bot builds and digs on a
// dedicated server or a host, the program is stopped, and the next run continues the same island
// with every edit (its world hash and a late joiner's agree with the first run's); another
// --world name is another world; a save the program cannot continue stops it, untouched.
#include "support/free_port.h"
#include "support/process.h"
#include "support/served_world.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sqlite3.h>
#include <sstream>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Digs into the ground under its feet and builds around it: what a new player did before
// restarting the host.
constexpr const char* BUILDER = R"(wait 3
look 0 89
destroy
wait 0.7
destroy
wait 0.7
walk forward 0.6
wait 1.5
look 0 40
place
wait 0.7
look 90 45
place
wait 0.7
look 180 45
place
wait 1
)";

struct Program {
    const char* name;
    std::vector<std::string> args;
};

std::vector<Program> Programs() {
    return {{"quarrystead-server", {}}, {"quarrystead", {"--headless", "--host"}}};
}

std::vector<std::string> Args(const Program& p, const TempDir& dir, std::vector<std::string> extra) {
    std::vector<std::string> a = p.args;
    a.insert(a.end(), {"--data-dir", dir.str() + "/served", "--port", "0", "--discovery-port", FreeUdpPortText(),
                       "--discovery-address", "127.255.255.255", "--exit-after", "120", "--world-hash"});
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

std::string SeedIn(const std::string& output) {
    std::smatch m;
    return std::regex_search(output, m, std::regex("Voxel world 'Island' seed (-?\\d+) ")) ? m[1].str() : "";
}

TEST(KeptWorld, ARestartedServerOrHostContinuesTheIslandWithEveryEdit) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        const std::string script = dir.str() + "/builder.bot";
        std::ofstream(script) << BUILDER;
        std::string first;
        {
            ServedWorld served(program.name, Args(program, dir, {"--seed", "1234"}));
            ASSERT_FALSE(served.address().empty()) << served.Output();
            ChildProcess bot("quarrystead", {"--headless", "--connect", served.address(), "--bot", script, "--data-dir",
                                             dir.str() + "/bot", "--exit-after", "60"});
            ASSERT_TRUE(bot.WaitForOutput("Bot finished its script", 60s)) << bot.Output();
            bot.Signal(SIGTERM);
            ASSERT_EQ(bot.Wait(30s), 0) << bot.Output();
            ASSERT_EQ(served.Stop(), 0) << served.Output();
            first = WorldHashLine(served.Output());
            ASSERT_FALSE(first.empty()) << served.Output();
            ASSERT_NE(first.substr(17), "0") << "the bot changed nothing";
            EXPECT_TRUE(served.process().WaitForOutput("World saved as 'default'", 1s)) << served.Output();
        }
        // Another seed asked for: a continued game keeps its own.
        ServedWorld again(program.name, Args(program, dir, {"--seed", "99"}));
        ASSERT_TRUE(again.WaitForWorld()) << again.Output();
        EXPECT_EQ(SeedIn(again.Output()), "1234") << again.Output();
        ChildProcess late("quarrystead", {"--headless", "--connect", again.address(), "--world-hash", "--data-dir",
                                          dir.str() + "/late", "--exit-after", "6"});
        ASSERT_EQ(late.Wait(60s), 0) << late.Output();
        ASSERT_EQ(again.Stop(), 0) << again.Output();
        EXPECT_EQ(WorldHashLine(again.Output()), first) << again.Output();
        EXPECT_EQ(WorldHashLine(late.Output()), first) << late.Output();
    }
}

TEST(KeptWorld, EachWorldNameIsItsOwnWorld) {
    TempDir dir;
    const Program server = Programs()[0];
    auto seedOf = [&](const std::string& world) {
        ServedWorld s(server.name, Args(server, dir, {"--world", world}));
        EXPECT_TRUE(s.WaitForWorld()) << s.Output();
        EXPECT_EQ(s.Stop(), 0) << s.Output();
        return SeedIn(s.Output());
    };
    const std::string a = seedOf("alpha");
    ASSERT_FALSE(a.empty());
    // A new name draws a new island (a million seeds: the same one by chance is not worth a retry).
    const std::string b = seedOf("beta");
    EXPECT_NE(b, a);
    EXPECT_EQ(seedOf("alpha"), a);
    EXPECT_EQ(seedOf("beta"), b);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "served" / "saves" / "alpha.qsworld"));
}

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(KeptWorld, ASaveOfANewerFormatStopsTheProgramAndIsLeftUntouched) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        {
            ServedWorld s(program.name, Args(program, dir, {}));
            ASSERT_TRUE(s.WaitForWorld()) << s.Output();
            ASSERT_EQ(s.Stop(), 0) << s.Output();
        }
        const auto path = dir.path() / "served" / "saves" / "default.qsworld";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = '7' WHERE key = 'formatVersion'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        const std::string before = Bytes(path);

        ChildProcess refused(program.name, Args(program, dir, {}));
        ASSERT_EQ(refused.Wait(60s), 1) << refused.Output();
        EXPECT_NE(refused.Output().find("Save 'default' (" + path.string() +
                                        ") cannot be continued: it is written by a newer Quarrystead (save format 7; "
                                        "this one reads 1). The file was left untouched"),
                  std::string::npos)
            << refused.Output();
        EXPECT_EQ(refused.Output().find("Server listening"), std::string::npos) << "it must not serve";
        EXPECT_EQ(Bytes(path), before);
    }
}

}  // namespace
}  // namespace qs::test
