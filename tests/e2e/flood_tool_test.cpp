// The load tool against the real dedicated server on 127.0.0.1: its hand-made client still joins
// (and is refused with a wrong password), a teleporting player is corrected by the server, and
// nothing but loopback is ever a target. When the protocol moves, the tool's figures would
// silently measure nothing; this is where that shows.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

struct FloodCase {
    const char* what;
    std::vector<std::string> args;  // after --port
    int exitCode;
    const char* output;  // regular expression the one result line must match
};

TEST(FloodTool, DrivesTheRealServerAndOnlyOnLoopback) {
    TempDir dir;
    ChildProcess server("quarrystead-server", {"--data-dir", (dir.path() / "server").string(), "--port", "0",
                                               "--discovery-port", FreeUdpPortText(), "--password", "pw", "--exit-after", "60"});
    auto line = server.WaitForLine("Server listening on port ", 20s);
    ASSERT_TRUE(line) << server.Output();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*line, m, std::regex("port (\\d+)")));
    const std::string port = m[1];

    const FloodCase cases[] = {
        {"right password", {"--password", "pw", "join"}, 0, "mode=join joined=1 seconds=[0-9.]+"},
        {"wrong password", {"--password", "nope", "join"}, 1, "mode=join joined=0 reason=refused"},
        {"teleporting", {"--password", "pw", "--seconds", "1", "teleport"}, 0, "jumps=[1-9][0-9]* corrections=[1-9]"},
        {"another host", {"--host", "192.0.2.1", "join"}, 2, "192.0.2.1 is not a loopback address"},
        {"another source", {"--from", "0.0.0.0", "join"}, 2, "0.0.0.0 is not a loopback address"},
    };
    for (const FloodCase& c : cases) {
        std::vector<std::string> args{"--port", port};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess flood(QS_FLOOD_TOOL, args);
        EXPECT_EQ(flood.Wait(30s), c.exitCode) << c.what << "\n" << flood.Output();
        EXPECT_TRUE(std::regex_search(flood.Output(), std::regex(c.output))) << c.what << "\n" << flood.Output();
    }
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(20s), 0) << server.Output();
}

}  // namespace
}  // namespace qs::test
