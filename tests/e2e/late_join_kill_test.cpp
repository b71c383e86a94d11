// A client killed with SIGKILL part way through its late join, over ENet on loopback: the server
// serves a world of 288 edited chunks, a client starts receiving them and dies with part of
// them applied, and the server notices the vanished peer, goes on, and gives the next client the
// whole world (its world hash equals the server's).
#include "engine/log.h"
#include "support/big_save.h"
#include "support/free_port.h"
#include "support/process.h"
#include "support/served_world.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Six by six columns with every layer edited: a late joiner grows each column it is sent.
constexpr int SIDE = 6;
constexpr int LAYERS = 8;
constexpr int CHUNKS = SIDE * SIDE * LAYERS;

// The modified chunks the client last said it held, or -1.
int HeldChunks(const std::string& output) {
    int held = -1;
    static const std::regex line("over (\\d+) modified chunks \\(now\\)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        held = std::stoi((*it)[1].str());
    return held;
}

int Count(const std::string& text, const std::string& fragment) {
    int n = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

TEST(LateJoinKill, AClientKilledPartWayThroughItsLateJoinLeavesTheServerWholeForTheNext) {
    TempDir dir;
    Log log("content", false);
    const auto content = voxel::ContentCatalogue::LoadFolder(std::string(QS_SOURCE_DIR) + "/assets/voxel", log);
    WriteBigSave(dir.str() + "/served/saves/default.qsworld", SIDE, 99, *content, LAYERS);
    ServedWorld served("quarrystead-server", {"--data-dir", dir.str() + "/served", "--port", "0", "--world-hash",
                                              "--discovery-port", FreeUdpPortText(), "--discovery-address", "127.255.255.255"});
    ASSERT_TRUE(served.process().WaitForOutput("Save 'default' loaded: " + std::to_string(CHUNKS) + " modified chunks", 60s))
        << served.Output();

    // A victim that dies with part of the world: caught while the chunks come in (a machine fast
    // enough to take all of them between two looks gets another victim).
    int caught = -1, victims = 0;
    for (int attempt = 0; attempt < 3 && caught < 0; ++attempt, ++victims) {
        ChildProcess victim("quarrystead", {"--headless", "--connect", served.address(), "--world-hash-every", "0.05",
                                            "--threads", "1", "--data-dir", dir.str() + "/victim" + std::to_string(attempt),
                                            "--exit-after", "60"});
        for (int i = 0; i < 60000; ++i) {
            const int held = HeldChunks(victim.Output());
            if (held > 0 && held < CHUNKS) {
                victim.Signal(SIGKILL);
                caught = held;
                break;
            }
            if (held >= CHUNKS) break;
            std::this_thread::sleep_for(1ms);
        }
        victim.Signal(SIGKILL);
        victim.Wait(30s);
    }
    ASSERT_GT(caught, 0) << "no victim was caught in the middle of its late join";
    std::printf("the victim died holding %d of %d edited chunks\n", caught, CHUNKS);

    // The next client joins at once, while the server still sends to the dead one, and grows
    // every edited chunk it is sent.
    ChildProcess next("quarrystead", {"--headless", "--connect", served.address(), "--world-hash", "--world-hash-every",
                                      "0.5", "--threads", "1", "--data-dir", dir.str() + "/next", "--exit-after", "150"});
    EXPECT_TRUE(next.WaitForOutput("over " + std::to_string(CHUNKS) + " modified chunks (now)", 120s)) << next.Output();
    next.Signal(SIGTERM);
    ASSERT_EQ(next.Wait(60s), 0) << next.Output();
    // The vanished peers are noticed once ENet gives up on them; the next one left by itself.
    for (int i = 0; i < 800 && Count(served.Output(), "Client disconnected: connection") < victims + 1; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Count(served.Output(), "Client disconnected: connection"), victims + 1) << served.Output();
    ASSERT_EQ(served.Stop(), 0) << served.Output();
    const std::string hash = WorldHashLine(served.Output());
    ASSERT_FALSE(hash.empty()) << served.Output();
    EXPECT_EQ(hash.substr(17), std::to_string(CHUNKS));
    EXPECT_EQ(WorldHashLine(next.Output()), hash) << next.Output();
    // A server with no world options stored names each populator that keeps its own chance; any
    // other error line is the late joins' doing.
    std::istringstream lines(served.Output());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[error]") != std::string::npos) {
            EXPECT_NE(line.find("no preference with that name"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace qs::test
