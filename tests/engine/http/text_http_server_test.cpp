// The small HTTP server a dedicated server's metrics are scraped from, over real sockets on
// 127.0.0.1: the published text at its path, and every other request answered with its error.
#include "engine/http/text_http_server.h"
#include "support/plain_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qs::http {
namespace {

struct Served {
    Served() {
        std::string error;
        settings.requestTimeout = 0.3;
        EXPECT_TRUE(server.Start(settings, error)) << error;
    }
    TextHttpServerSettings settings;
    TextHttpServer server;
};

TEST(TextHttpServer, AnswersItsPathWithThePublishedTextAndEverythingElseWithItsError) {
    Served s;
    s.server.Publish("quarrystead_players 3\n");
    const test::PlainHttpAnswer ok = test::PlainHttpGet(s.server.port(), "/metrics?x=1");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "quarrystead_players 3\n");
    EXPECT_NE(ok.headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << ok.headers;
    s.server.Publish("quarrystead_players 4\n");
    EXPECT_EQ(test::PlainHttpGet(s.server.port(), "/metrics").body, "quarrystead_players 4\n");

    const std::pair<std::string, int> cases[] = {
        {"HEAD /metrics HTTP/1.1\r\n\r\n", 200},
        {"GET /other HTTP/1.1\r\n\r\n", 404},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
        {"nonsense\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n", 431},
    };
    for (const auto& [request, status] : cases) {
        const test::PlainHttpAnswer a = test::PlainHttpExchange(s.server.port(), request);
        EXPECT_EQ(a.status, status) << request.substr(0, 30);
        if (request.rfind("HEAD", 0) == 0) {
            EXPECT_EQ(a.body, "");
        }
    }
    EXPECT_EQ(s.server.requestsServed(), 3u);
}

TEST(TextHttpServer, ASilentClientHoldsItUpOnlyUntilItsRequestTimeOut) {
    Served s;
    s.server.Publish("x 1\n");
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(s.server.port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(test::PlainHttpGet(s.server.port(), "/metrics").status, 200);
    ::close(silent);
}

TEST(TextHttpServer, AnAddressThatIsNotOneIsRefused) {
    TextHttpServer server;
    TextHttpServerSettings settings;
    settings.address = "localhost";
    std::string error;
    EXPECT_FALSE(server.Start(settings, error));
    EXPECT_EQ(error, "'localhost' is not an IPv4 address");
    EXPECT_FALSE(server.running());
}

}  // namespace
}  // namespace qs::http
