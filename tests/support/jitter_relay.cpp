#include "support/jitter_relay.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qs::test {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

bool Same(const sockaddr_in& a, const sockaddr_in& b) { return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port; }

}  // namespace

JitterRelay::JitterRelay(std::uint16_t serverPort, int minPolls, int maxPolls, std::uint32_t seed)
    : _server(Loopback(serverPort)), _rng(seed), _minPolls(minPolls), _maxPolls(std::max(minPolls, maxPolls)) {
    _listen = BoundSocket();
}

JitterRelay::~JitterRelay() {
    if (_listen >= 0) ::close(_listen);
    for (const Peer& p : _peers) ::close(p.upstream);
}

std::uint16_t JitterRelay::port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (_listen < 0 || ::getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void JitterRelay::Hold(int fd, const sockaddr_in& to, std::vector<std::uint8_t> bytes) {
    const long wait = _minPolls + static_cast<long>(_rng() % static_cast<std::uint32_t>(_maxPolls - _minPolls + 1));
    _held.push_back({_polls + wait, fd, to, std::move(bytes)});
}

void JitterRelay::Poll() {
    if (_listen < 0) return;
    ++_polls;
    std::uint8_t buf[4096];
    for (;;) {  // from clients, toward the server
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(_listen, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        auto peer = std::find_if(_peers.begin(), _peers.end(), [&](const Peer& p) { return Same(p.client, from); });
        if (peer == _peers.end()) {
            const int up = BoundSocket();
            if (up < 0) continue;
            _peers.push_back({from, up});
            peer = _peers.end() - 1;
        }
        Hold(peer->upstream, _server, std::vector<std::uint8_t>(buf, buf + n));
    }
    for (const Peer& p : _peers)
        for (;;) {  // from the server, toward that client
            const ssize_t n = ::recv(p.upstream, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            Hold(_listen, p.client, std::vector<std::uint8_t>(buf, buf + n));
        }
    for (auto it = _held.begin(); it != _held.end();) {
        if (it->due > _polls) {
            ++it;
            continue;
        }
        ::sendto(it->fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
        it = _held.erase(it);
    }
}

}  // namespace qs::test
