#include "engine/http/http_client.h"

#include "engine/runtime.h"
#include "support/https_test_server.h"
#include "support/plain_http.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace qs::http {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::TestRoute;

// Member order matters: client is a reference obtained from runtime, so runtime has to be built
// first. The server is declared before both and is therefore destroyed last, after the runtime
// that talks to it.
struct HttpClientTest : ::testing::Test {
    HttpsTestServer server;
    test::TestRuntime runtime;
    HttpClient& client = HttpClient::Of(*runtime);

    // The test server's certificate comes from a test CA, so each test starts with that CA file
    // configured. A later Configure call replaces this setting.
    void SetUp() override { client.Configure({.caFile = server.caFile()}); }

    // Sends and steps until the answer is delivered.
    HttpResult Fetch(HttpRequest request) {
        // Declared before the handle, so it is destroyed after it. If no answer comes, the handle
        // is dropped first and cancels the request while the variable the callback writes to still
        // exists.
        std::optional<HttpResult> got;
        auto handle = client.Send(std::move(request), [&](const HttpResult& r) { got = r; });
        EXPECT_TRUE(test::StepUntilAnswered(runtime, [&] { return got.has_value(); })) << "no answer";
        EXPECT_TRUE(handle.IsDone());
        // The expectation above does not stop the test, so a missing answer ends in a default
        // result here instead of reading an empty optional.
        return got.value_or(HttpResult{});
    }
    HttpResult Fetch(const std::string& path, double timeout = 15, std::size_t cap = 1 << 20) {
        return Fetch(HttpRequest{.url = server.Url(path), .timeout = timeout, .maxBodyBytes = cap});
    }
};

TEST_F(HttpClientTest, ServedDocumentArrivesOnALaterFrameOnly) {
    server.Route("/Config.xml", {.body = "<a>1</a>"});
    bool called = false;
    HttpResult got;
    auto handle = client.Get(server.Url("/Config.xml"), [&](const HttpResult& r) {
        called = true;
        got = r;
    });
    EXPECT_FALSE(called) << "the callback must never run inside Send";
    ASSERT_TRUE(test::StepUntilAnswered(runtime, [&] { return called; }));
    EXPECT_TRUE(got.Ok());
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "<a>1</a>");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_EQ(server.Requests().at(0).method, "GET");
}

// Every way a transfer can fail, as the caller sees it.
TEST_F(HttpClientTest, FailuresAreReportedByKind) {
    server.Route("/hang", {.behaviour = TestRoute::Hang});
    // 32 MiB with the length announced, so the size is known before the body is read.
    server.Route("/huge", {.hugeBytes = 32u << 20});
    // 4 MiB without an announced length: the limit has to be noticed while the body is coming in.
    server.Route("/huge-unannounced", {.hugeBytes = 4u << 20, .announceLength = false});
    server.Route("/oops", {.status = 500, .body = "broken"});
    struct Case {
        const char* path;
        double timeout;
        HttpOutcome outcome;
        long status;
        const char* error;  // expected error text, or a fragment of it when `exact` is false
        bool exact;
    } cases[] = {
        {"/missing", 15, HttpOutcome::Completed, 404, "HTTP 404 Not Found", true},
        {"/oops", 15, HttpOutcome::Completed, 500, "HTTP 500 Internal Server Error", true},
        {"/hang", 0.4, HttpOutcome::Timeout, 0, "imed out", false},
        {"/huge", 15, HttpOutcome::TooLarge, 200, "body larger than 65536 bytes", true},
        {"/huge-unannounced", 15, HttpOutcome::TooLarge, 200, "body larger than 65536 bytes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // 64 * 1024 is the 65536 named in the expected error text; both oversized routes exceed it
        // many times over.
        const HttpResult r = Fetch(c.path, c.timeout, 64 * 1024);
        // Completed is not the same as Ok: a 404 or 500 arrived in full, yet counts as a failure.
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.outcome, c.outcome) << ToString(r.outcome) << ": " << r.error;
        EXPECT_EQ(r.status, c.status);
        if (c.exact) {
            EXPECT_EQ(r.error, c.error);
        } else {
            // The fragment "imed out" leaves off the first letter, so it matches both "Timed out"
            // and "timed out".
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        if (c.outcome == HttpOutcome::TooLarge) {
            // What had been read before the limit was hit is dropped, so a caller cannot take a
            // cut-off body for a whole one.
            EXPECT_TRUE(r.body.empty());
        }
    }
}

TEST_F(HttpClientTest, ServerOfAnUntrustedCaIsRefused) {
    server.Route("/Config.xml", {.body = "<a>1</a>"});
    client.Configure({});  // the system's store alone does not know the test CA
    const HttpResult r = Fetch("/Config.xml");
    EXPECT_EQ(r.outcome, HttpOutcome::NetworkError);
    // The connection ends at the certificate check, before there is any HTTP answer to take a
    // status from.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
    EXPECT_EQ(server.Count("/Config.xml"), 0) << "no request may reach a server that failed verification";
}

TEST_F(HttpClientTest, OnlyHttpsIsFetchedUnlessPlainHttpIsAllowed) {
    struct Case {
        std::string url;
        bool allowPlain;
        HttpOutcome outcome;
    } cases[] = {
        {"http://127.0.0.1:1/x", false, HttpOutcome::Refused},
        {"ftp://127.0.0.1/x", true, HttpOutcome::Refused},
        {"file:///etc/passwd", true, HttpOutcome::Refused},
        {"", false, HttpOutcome::Refused},
        // Allowed, but nobody listens on port 1: the request was really attempted.
        {"http://127.0.0.1:1/x", true, HttpOutcome::NetworkError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case sets the client up anew. The ftp and file cases run with plain HTTP allowed,
        // which shows that the setting opens http and no other scheme.
        client.Configure({.caFile = server.caFile(), .allowPlainHttp = c.allowPlain});
        const HttpResult r = Fetch(HttpRequest{.url = c.url});
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        EXPECT_FALSE(r.error.empty());
    }
}

// A request for a service on this machine is plain http to 127.0.0.1 and nowhere else, however
// its url tries to name another host.
TEST_F(HttpClientTest, PlainHttpToLoopbackGoesToLoopbackOnly) {
    test::RecordingHttpServer sidecar;
    const std::string base = "http://127.0.0.1:" + std::to_string(sidecar.port());
    const std::pair<std::string, HttpOutcome> cases[] = {
        {base + "/ready", HttpOutcome::Completed},
        {"http://127.0.0.1:@ads.test/ready", HttpOutcome::Refused},
        {"http://127.0.0.1:" + std::to_string(sidecar.port()) + "@ads.test/ready", HttpOutcome::Refused},
        {"http://127.0.0.1:80\\@ads.test/", HttpOutcome::Refused},
        {"http://localhost.ads.test:80/", HttpOutcome::Refused},
        {"http://ads.test:80/ready", HttpOutcome::Refused},
        {"http://127.0.0.1:1234567/ready", HttpOutcome::Refused},
        {"https://127.0.0.1:1/ready", HttpOutcome::Refused},
    };
    for (const auto& [url, outcome] : cases) {
        SCOPED_TRACE(url);
        const HttpResult r = Fetch(HttpRequest{.method = "PUT", .url = url, .body = "{\"count\":8}", .loopbackHttp = true});
        EXPECT_EQ(r.outcome, outcome) << r.error;
    }
    ASSERT_EQ(sidecar.Requests().size(), 1u);
    EXPECT_EQ(sidecar.Requests()[0].method, "PUT");
    EXPECT_EQ(sidecar.Requests()[0].path, "/ready");
    EXPECT_EQ(sidecar.Requests()[0].body, "{\"count\":8}");
}

TEST_F(HttpClientTest, UnreadableCaFileIsLoggedAndLeftOut) {
    client.Configure({.caFile = "/nonexistent/ca.pem"});
    EXPECT_TRUE(runtime.log.Contains("the CA file /nonexistent/ca.pem cannot be read"));
    server.Route("/Config.xml", {.body = "<a/>"});
    // The fixture's CA was replaced by the unreadable one, so the test server is no longer
    // trusted. Leaving out a bad file must not turn verification off.
    EXPECT_EQ(Fetch("/Config.xml").outcome, HttpOutcome::NetworkError);
}

TEST_F(HttpClientTest, PostCarriesBodyAndHeaders) {
    server.Route("/collect", {.status = 204, .contentType = "text/plain"});
    const HttpResult r = Fetch(HttpRequest{.method = "POST",
                                           .url = server.Url("/collect"),
                                           .body = R"({"events":[]})",
                                           .headers = {"Content-Type: application/json"}});
    // A 204 has no body and still counts as Ok.
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.status, 204);
    const auto received = server.Requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, R"({"events":[]})");
    // The server's record is looked up by the lower-case name, although the header was sent as
    // Content-Type.
    EXPECT_EQ(received.headers.at("content-type"), "application/json");
}

TEST_F(HttpClientTest, DroppingTheHandleCancelsAndTheCallbackNeverRuns) {
    server.Route("/hang", {.behaviour = TestRoute::Hang});
    bool called = false;
    {
        auto handle = client.Get(server.Url("/hang"), [&](const HttpResult&) { called = true; });
        // Waiting until the server has the request makes sure that the drop below cancels a
        // transfer already under way, not one still waiting to be sent.
        ASSERT_TRUE(server.WaitForRequests("/hang", 1, 10s));
    }
    // The cancelled transfer is released by the worker long before the 15 s limit.
    EXPECT_TRUE(test::StepUntilAnswered(runtime, [&] { return client.InFlight() == 0; }, 10s));
    // A few more frames give a callback that was queued by mistake the chance to show itself.
    runtime.Step(3);
    EXPECT_FALSE(called);
}

// A runtime that ends mid-transfer stops its worker; a handle kept past it is harmless.
TEST_F(HttpClientTest, RuntimeEndingMidTransferLeavesNothingBehind) {
    server.Route("/hang", {.behaviour = TestRoute::Hang});
    // Declared outside the block so that it outlives the other runtime and its client.
    HttpRequestHandle outlives;
    bool called = false;
    {
        test::TestRuntime other;
        auto& otherClient = HttpClient::Of(*other);
        otherClient.Configure({.caFile = server.caFile()});
        outlives = otherClient.Get(server.Url("/hang"), [&](const HttpResult&) { called = true; });
        ASSERT_TRUE(server.WaitForRequests("/hang", 1, 10s));
        other.Step();
    }
    // The runtime ended before an answer was delivered, so the handle does not report done, and
    // cancelling it now has no client left to reach.
    EXPECT_FALSE(outlives.IsDone());
    outlives.Cancel();
    EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
    for (int i = 0; i < 8; ++i) server.Route("/doc" + std::to_string(i), {.body = "body " + std::to_string(i)});
    // The slow answer is requested first and trickles in while the others are served, so a body
    // delivered to the wrong callback would show. Its text goes to slot 8, after the eight
    // documents.
    server.Route("/slow", {.body = "slow body", .behaviour = TestRoute::Trickle});
    std::vector<std::string> got(9);
    // Keeps the handles until all answers are in; a temporary handle would cancel its request at
    // the end of the statement.
    std::vector<HttpRequestHandle> handles;
    handles.push_back(client.Get(server.Url("/slow"), [&](const HttpResult& r) { got[8] = r.body; }));
    for (int i = 0; i < 8; ++i)
        handles.push_back(client.Get(server.Url("/doc" + std::to_string(i)), [&got, i](const HttpResult& r) { got[i] = r.body; }));
    // The bodies are read right after this, so a request has to count as in flight until its
    // callback has run.
    ASSERT_TRUE(test::StepUntilAnswered(runtime, [&] { return client.InFlight() == 0; }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], "body " + std::to_string(i));
    EXPECT_EQ(got[8], "slow body");
}

}  // namespace
}  // namespace qs::http
