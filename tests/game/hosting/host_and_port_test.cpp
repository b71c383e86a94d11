// What --connect takes: a host with or without a port, and the URI the LAN search prints.
#include "game/hosting/headless_session.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

// ParseHostAndPort is run over two tables, one of texts that must give a host and port and one of
// texts that must give nothing. The second argument is the port used when the text names none, so
// the rows without a port expect 7777.
TEST(HostAndPort, AcceptedForms) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", 7777},
        {"127.0.0.1:40123", "127.0.0.1", 40123},
        {"game.example:1", "game.example", 1},
        {"localhost:65535", "localhost", 65535},
        {"quarrystead://127.0.0.1:40123", "127.0.0.1", 40123},
        {"quarrystead://127.0.0.1", "127.0.0.1", 7777},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseHostAndPort(c.text, 7777);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
}

TEST(HostAndPort, RefusedForms) {
    for (const char* text : {"", ":7777", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:77x",
                             "quarrystead://", "quarrystead://:7777", "quarrystead://127.0.0.1:7777/",
                             "http://127.0.0.1:7777", "quarrystead:/127.0.0.1:7777", "two words:7777",
                             "quarrystead://quarrystead://127.0.0.1:7777", "a:b:7777", "quarrystead://a:b:7777",
                             "[::1]:7777", "::1"})
        EXPECT_FALSE(ParseHostAndPort(text, 7777)) << '"' << text << '"';
}

}  // namespace
}  // namespace qs::game
