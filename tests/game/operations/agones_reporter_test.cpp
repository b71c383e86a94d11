// Reports to an orchestrator's local SDK server, against a stand-in on 127.0.0.1 that records
// what it is told: capacity and ready once the world stands, health while frames run, players as
// they join and leave, and shutdown at the end; the port comes from the environment.
#include "game/operations/agones_reporter.h"
#include "support/plain_http.h"
#include "support/spine_session.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qs::test {
namespace {

int Count(const std::vector<RecordedRequest>& requests, const std::string& method, const std::string& path,
          const std::string& body = "") {
    int n = 0;
    for (const RecordedRequest& r : requests) n += r.method == method && r.path == path && (body.empty() || r.body == body);
    return n;
}

TEST(AgonesReporter, TellsTheSdkServerReadyHealthPlayersAndShutdown) {
    RecordingHttpServer sidecar;
    SpineSession session;
    TestRuntime& server = session.Dedicated();
    game::AgonesReporter reporter(*server.runtime, sidecar.port());
    // Steps until the stand-in has heard `done`, the frames running meanwhile as in a program.
    auto until = [&](const std::function<bool(const std::vector<RecordedRequest>&)>& done) {
        return session.group.StepUntil([&] { return done(sidecar.Requests()); }, 100000);
    };
    ASSERT_TRUE(until([](const auto& r) { return Count(r, "POST", "/ready") == 1; }));
    EXPECT_EQ(Count(sidecar.Requests(), "PUT", "/alpha/player/capacity", R"({"count":16})"), 1);

    TestRuntime& client = session.Join("one");
    ASSERT_TRUE(until([](const auto& r) { return Count(r, "POST", "/alpha/player/connect", R"({"playerID":"Player1"})") == 1; }));
    net::NetworkManager::Of(*client.runtime)->StopClient();
    ASSERT_TRUE(until([](const auto& r) { return Count(r, "POST", "/alpha/player/disconnect", R"({"playerID":"Player1"})") == 1; }));
    // Health every two seconds of frames: ten seconds of them bring about five.
    const int before = Count(sidecar.Requests(), "POST", "/health");
    session.group.Step(600);
    ASSERT_TRUE(until([&](const auto& r) { return Count(r, "POST", "/health") >= before + 4; }));
    EXPECT_EQ(Count(sidecar.Requests(), "POST", "/ready"), 1) << "ready is said once";

    reporter.Shutdown();
    EXPECT_TRUE(sidecar.WaitFor([](const auto& r) { return Count(r, "POST", "/shutdown") == 1; }));
}

TEST(AgonesReporter, ThePortComesFromTheEnvironment) {
    Log log("agones", false);
    LogCapture capture;
    capture.AttachTo(log);
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"9358", 9358}, {"0", std::nullopt}, {"70000", std::nullopt}, {"93x", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& [value, port] : cases) {
        if (value) setenv(game::AgonesReporter::PORT_VARIABLE, value, 1);
        else unsetenv(game::AgonesReporter::PORT_VARIABLE);
        EXPECT_EQ(game::AgonesReporter::PortFromEnvironment(log), port) << (value ? value : "unset");
    }
    EXPECT_EQ(capture.Count(LogLevel::Error, "AGONES_SDK_HTTP_PORT='93x' is not a port; the orchestrator is not told about this server"), 1);
    unsetenv(game::AgonesReporter::PORT_VARIABLE);
}

}  // namespace
}  // namespace qs::test
