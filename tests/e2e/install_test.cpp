// `cmake --install` into a fresh prefix, and the installed programs run from there: the server
// takes its content from <prefix>/share/quarrystead/assets, serves, and names the game on the
// PATH in its join hint; the service unit and the desktop entry are where systemd and desktops
// look for them.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

TEST(Install, TheInstalledServerRunsFromItsPrefixWithItsContent) {
    TempDir prefix, data;
    int code = -1;
    const std::string out = RunAndRead({QS_CMAKE, "--install", QS_BUILD_DIR, "--prefix", prefix.str()}, &code);
    ASSERT_EQ(code, 0) << out;
    const std::filesystem::path p = prefix.path();
    for (const char* file : {"bin/quarrystead", "bin/quarrystead-server", "bin/quarrystead-map",
                             "share/quarrystead/assets/voxel/worlds.json", "share/quarrystead/assets/game/world.json",
                             "lib/systemd/system/quarrystead-server.service", "share/applications/quarrystead.desktop"})
        EXPECT_TRUE(std::filesystem::exists(p / file)) << file;

    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((p / "bin").string() + ":" + saved).c_str(), 1);
    ChildProcess server((p / "bin" / "quarrystead-server").string(),
                        {"--port", "0", "--data-dir", data.str(), "--discovery-port", FreeUdpPortText(),
                         "--discovery-address", "127.255.255.255"});
    setenv("PATH", saved.c_str(), 1);
    const auto started = server.WaitForLine("starting headless", 30s);
    ASSERT_TRUE(started) << server.Output();
    EXPECT_NE(started->find("content from " + (p / "share" / "quarrystead" / "assets").string()),
              std::string::npos)
        << *started;
    const auto hint = server.WaitForLine("join it with", 30s);
    ASSERT_TRUE(hint) << server.Output();
    EXPECT_NE(hint->find("join it with: quarrystead --connect"), std::string::npos) << *hint;
    EXPECT_TRUE(server.WaitForOutput("Voxel world 'Island'", 30s)) << server.Output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(30s), 0) << server.Output();
}

}  // namespace
}  // namespace qs::test
