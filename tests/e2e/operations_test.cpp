// The dedicated server as an operator runs it, for real on loopback: commands typed into its
// console through a pipe, its metrics scraped over HTTP, and its reports to a stand-in of the
// orchestrator's SDK server named by AGONES_SDK_HTTP_PORT; `stop` saves the world and ends it
// cleanly, and the orchestrator hears of the shutdown.
#include "support/free_port.h"
#include "support/plain_http.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

std::uint16_t FreeTcpPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

int Count(const std::vector<RecordedRequest>& requests, const std::string& path) {
    int n = 0;
    for (const auto& r : requests) n += r.method == "POST" && r.path == path;
    return n;
}

TEST(Operations, TheConsoleMetricsAndOrchestratorOfARunningServer) {
    RecordingHttpServer sidecar;
    TempDir data;
    const std::uint16_t metrics = FreeTcpPort();
    setenv("AGONES_SDK_HTTP_PORT", std::to_string(sidecar.port()).c_str(), 1);
    ChildProcess server("quarrystead-server",
                        {"--port", "0", "--data-dir", data.str(), "--metrics-port", std::to_string(metrics),
                         "--discovery-port", FreeUdpPortText(), "--discovery-address", "127.255.255.255"},
                        true);
    unsetenv("AGONES_SDK_HTTP_PORT");
    ASSERT_TRUE(server.WaitForOutput("Operator console on standard input", 30s)) << server.Output();
    ASSERT_TRUE(sidecar.WaitFor([](const auto& r) { return Count(r, "/ready") == 1 && Count(r, "/health") >= 1; }))
        << server.Output();

    ASSERT_TRUE(server.Input("status\nbogus\n"));
    // The island's populators make creatures as its chunks grow, players or none.
    EXPECT_TRUE(server.WaitForOutput(" modified), up ", 20s)) << server.Output();
    EXPECT_TRUE(std::regex_search(server.Output(), std::regex("\nplayers 0/16, creatures \\d+, objects \\d+, chunks ")))
        << server.Output();
    EXPECT_TRUE(server.WaitForOutput("\nUnknown command 'bogus'; type help for the commands\n", 20s)) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Operator: bogus", 20s)) << "each line the operator types is logged";

    const PlainHttpAnswer scraped = PlainHttpGet(metrics, "/metrics");
    EXPECT_EQ(scraped.status, 200);
    EXPECT_NE(scraped.body.find("\nquarrystead_up 1\n"), std::string::npos) << scraped.body;
    EXPECT_NE(scraped.body.find("\nquarrystead_players 0\n"), std::string::npos) << scraped.body;

    ASSERT_TRUE(server.Input("stop\n"));
    ASSERT_EQ(server.Wait(60s), 0) << server.Output();
    const std::string out = server.Output();
    EXPECT_NE(out.find("Stopping: the world is saved, then the server stops"), std::string::npos) << out;
    EXPECT_NE(out.find("World saved as 'default'"), std::string::npos) << out;
    EXPECT_TRUE(sidecar.WaitFor([](const auto& r) { return Count(r, "/shutdown") == 1; })) << out;
}

}  // namespace
}  // namespace qs::test
