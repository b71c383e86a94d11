// The dedicated server's own settings, run for real on 127.0.0.1: the address it listens on, the
// generation threads it starts under a CPU mask or by request, and the new world it stores so that
// a later run continues it.
#include "engine/log.h"
#include "engine/preferences.h"
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <regex>
#include <sched.h>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Runs real servers on loopback and checks the effect of their settings through console output and
// stored preferences. ServerArgs builds the command line, WaitForValue picks a port, thread count
// or seed out of the log, and Stop ends the server and checks its status. The game port is left to
// the system and read back from the log, while a discovery port is chosen beforehand because the
// searching client must be given the same one.
std::string RandomPort() { return FreeUdpPortText(); }

// The extra options go after the common ones. The 60 second limit makes a server end by itself if
// nothing stops it.
std::vector<std::string> ServerArgs(const TempDir& dir, std::vector<std::string> extra) {
    std::vector<std::string> args{"--data-dir", dir.str(), "--port", "0", "--exit-after", "60"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The first group of `pattern` in the first line holding `fragment`, once the server wrote it.
std::string WaitForValue(ChildProcess& p, const std::string& fragment, const std::string& pattern) {
    auto line = p.WaitForLine(fragment, 60s);
    // An empty string stands both for a line that never came and for a line that does not fit the
    // pattern, so callers must treat it as failure. The match points into the line, which is why
    // the group is copied out before returning.
    if (!line) return "";
    std::smatch m;
    return std::regex_search(*line, m, std::regex(pattern)) ? m[1].str() : "";
}

// The wait yields an optional, so comparing it with 0 fails for a bad status and also for a server
// still running after 30 seconds.
void Stop(ChildProcess& p) {
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(30s), 0) << p.Output();
}

TEST(ServerBind, ABoundServerIsJoinableAtItsAddressOnly) {
    TempDir dir;
    const std::string discoveryPort = RandomPort();
    ChildProcess server("quarrystead-server",
                        ServerArgs(dir, {"--bind", "127.0.0.1", "--discovery-port", discoveryPort}));
    const std::string port = WaitForValue(server, "Server listening on port ", "port (\\d+) at 127\\.0\\.0\\.1$");
    ASSERT_FALSE(port.empty()) << server.Output();
    // The join line names the bound address, the one a client can reach (and the game beside
    // the server, as nothing on the PATH leads to a build folder).
    EXPECT_TRUE(server.WaitForOutput("Dedicated server on 127.0.0.1:" + port + "; join it with: " + BinPath("quarrystead") +
                                         " --connect 127.0.0.1:" + port + "\n",
                                     20s))
        << server.Output();

    ChildProcess joined("quarrystead", {"--headless", "--data-dir", (dir.path() / "a").string(), "--connect",
                                        "127.0.0.1:" + port, "--exit-after", "2"});
    EXPECT_EQ(joined.Wait(30s), 0) << joined.Output();
    EXPECT_NE(joined.Output().find("Authentication accepted"), std::string::npos) << joined.Output();
    // Another loopback address reaches a server that listens on every address, not this one.
    ChildProcess elsewhere("quarrystead", {"--headless", "--data-dir", (dir.path() / "b").string(), "--connect",
                                           "127.0.0.2:" + port, "--exit-after", "1"});
    EXPECT_EQ(elsewhere.Wait(30s), 1) << elsewhere.Output();
    // Discovery listens on the same address and answers a request sent there.
    ChildProcess search("quarrystead", {"--headless", "--data-dir", (dir.path() / "c").string(), "--discover",
                                        "--discovery-port", discoveryPort, "--discovery-address", "127.0.0.1",
                                        "--exit-after", "2"});
    EXPECT_EQ(search.Wait(30s), 0) << search.Output();
    EXPECT_NE(search.Output().find("quarrystead://127.0.0.1:" + port + " "), std::string::npos) << search.Output();
    Stop(server);
}

TEST(ServerBind, AMalformedAddressIsRefusedBeforeAnythingStarts) {
    TempDir dir;
    ChildProcess byOption("quarrystead-server", ServerArgs(dir, {"--bind", "300.1.2.3"}));
    // A server that keeps running gives no status. Turning that into 0 makes the check fail, since
    // only a non-zero exit counts as a refusal.
    EXPECT_NE(byOption.Wait(20s).value_or(0), 0) << byOption.Output();
    EXPECT_NE(byOption.Output().find("--bind"), std::string::npos) << byOption.Output();
    EXPECT_EQ(byOption.Output().find("Server listening"), std::string::npos) << byOption.Output();

    ::setenv("QS_BIND", "localhost", 1);
    // The variable needs to be set only while the child starts, because a process receives its own
    // copy of the environment. Clearing it right after keeps it from reaching later servers.
    ChildProcess byVariable("quarrystead-server", ServerArgs(dir, {}));
    ::unsetenv("QS_BIND");
    EXPECT_NE(byVariable.Wait(20s).value_or(0), 0) << byVariable.Output();
    // The refusal names the option even though the value came from the variable.
    EXPECT_NE(byVariable.Output().find("--bind"), std::string::npos) << byVariable.Output();
}

// Starts the server with this thread's CPU mask narrowed to its first CPU; the child inherits the
// mask, as it would from taskset or a container's CPU set.
std::unique_ptr<ChildProcess> StartOnOneCpu(const std::vector<std::string>& args) {
    cpu_set_t before, one;
    if (sched_getaffinity(0, sizeof before, &before) != 0) return nullptr;
    CPU_ZERO(&one);
    // Takes the lowest CPU of the present mask instead of assuming CPU 0, which a container may
    // not be allowed to use; asking for a forbidden CPU alone would fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    if (sched_setaffinity(0, sizeof one, &one) != 0) return nullptr;
    auto child = std::make_unique<ChildProcess>("quarrystead-server", args);
    // Without restoring the mask, the next call would save the narrowed mask as the original, and
    // later children of this thread would stay on one CPU.
    sched_setaffinity(0, sizeof before, &before);
    return child;
}

TEST(ServerThreads, TheGenerationThreadsFitTheCpuMaskUnlessSetExplicitly) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* variable;  // QS_THREADS, or null
        const char* threads;
    };
    // All three run on one CPU. Explicit values of 2 and 3 exceed what the mask suggests, so they
    // can only appear if the setting wins over it.
    const Case cases[] = {
        {"one CPU, no setting", {}, nullptr, "1"},
        {"--threads", {"--threads", "2"}, nullptr, "2"},
        {"QS_THREADS", {}, "3", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.variable) ::setenv("QS_THREADS", c.variable, 1);
        auto server = StartOnOneCpu(ServerArgs(dir, c.options));
        ::unsetenv("QS_THREADS");
        // Checked after the variable is cleared, so that leaving the test here does not pass
        // QS_THREADS on to later tests.
        ASSERT_TRUE(server) << "cannot narrow the CPU mask";
        EXPECT_EQ(WaitForValue(*server, " generation threads", "on (\\d+) generation threads"), c.threads)
            << server->Output();
        Stop(*server);
    }
}

TEST(ServerLastGame, ANewWorldIsStoredAndTheNextRunContinuesIt) {
    struct Case {
        const char* program;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"quarrystead-server", {}},
        {"quarrystead", {"--headless", "--host", "--discovery-port", RandomPort()}},
    };
    // The sign is optional because a seed may be negative. Both runs are read with this same
    // pattern, so their seeds compare as text.
    const std::string seedPattern = "Voxel world 'Island' seed (-?\\d+) ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempDir dir;
        ChildProcess first(c.program, ServerArgs(dir, c.options));
        const std::string seed = WaitForValue(first, "Voxel world ", seedPattern);
        ASSERT_FALSE(seed.empty()) << first.Output();
        // The first run has to end before its database is read, so that the check sees what it
        // left on disk, and before the second run takes over the same directory and discovery
        // port.
        Stop(first);

        Log log("prefs", false);
        SqlitePreferenceStore store((dir.path() / "prefs.sqlite").string(), log);
        ASSERT_TRUE(store.IsOpen());
        const auto stored = store.LoadAll();
        // Both keys are required first because at() throws on a missing one.
        ASSERT_TRUE(stored.count("IdLastGame") && stored.count("SeedLastGame")) << first.Output();
        EXPECT_EQ(stored.at("IdLastGame"), PreferenceValue(0));  // the content's one world, "Island"
        // The seed is stored as an integer and not as the logged text. A seed outside the range of
        // int would make stoi throw and fail the test.
        EXPECT_EQ(stored.at("SeedLastGame"), PreferenceValue(std::stoi(seed)));

        ChildProcess second(c.program, ServerArgs(dir, c.options));
        // The second run is given no seed, only the same directory, so an equal seed has to come
        // from what the first run stored.
        EXPECT_EQ(WaitForValue(second, "Voxel world ", seedPattern), seed) << second.Output();
        Stop(second);
    }
}

}  // namespace
}  // namespace qs::test
