// A UDP relay on loopback between clients and a server, which holds every datagram for a
// number of its polls drawn from a seeded generator: a link with delay and jitter whose timing
// the test controls (one poll a frame), under real sockets and the real protocol. Datagrams may
// overtake each other, as on a jittery link. It sends only to 127.0.0.0/8.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include <netinet/in.h>

namespace qs::test {

class JitterRelay {
public:
    // Each datagram waits `minPolls` to `maxPolls` polls, both ways.
    JitterRelay(std::uint16_t serverPort, int minPolls, int maxPolls, std::uint32_t seed);
    ~JitterRelay();
    JitterRelay(const JitterRelay&) = delete;
    JitterRelay& operator=(const JitterRelay&) = delete;

    bool ok() const { return _listen >= 0; }
    std::uint16_t port() const;  // where clients connect
    // Takes in what arrived, and sends on what is due.
    void Poll();

private:
    struct Peer {
        sockaddr_in client;
        int upstream;  // socket of this client's side toward the server
    };
    struct Held {
        long due;
        int fd;
        sockaddr_in to;
        std::vector<std::uint8_t> bytes;
    };
    void Hold(int fd, const sockaddr_in& to, std::vector<std::uint8_t> bytes);

    int _listen = -1;
    sockaddr_in _server{};
    std::vector<Peer> _peers;
    std::deque<Held> _held;
    long _polls = 0;
    std::mt19937 _rng;  // its output is the same everywhere, unlike the standard distributions'
    int _minPolls, _maxPolls;
};

}  // namespace qs::test
