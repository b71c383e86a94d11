/*
 * Wraps a UDP socket whose own address and targets all pass through one loopback check. A failed
 * construction leaves _fd at -1, which makes port answer 0, SendTo false and Drain an empty list.
 */
#include "support/loopback_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qs::test {
namespace {

bool LoopbackAddress(const std::string& ip, sockaddr_in& out, std::uint16_t port) {
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1 && (ntohl(out.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

// Port 0 in the bind lets the system choose one.
LoopbackUdp::LoopbackUdp(const std::string& ip) {
    sockaddr_in a;
    if (!LoopbackAddress(ip, a, 0)) return;
    _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (_fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

LoopbackUdp::~LoopbackUdp() {
    if (_fd >= 0) ::close(_fd);
}

std::uint16_t LoopbackUdp::port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (_fd < 0 || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

bool LoopbackUdp::SendTo(std::uint16_t port, std::span<const std::uint8_t> datagram, const std::string& ip) {
    sockaddr_in to;
    if (_fd < 0 || !LoopbackAddress(ip, to, port)) return false;
    return ::sendto(_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
}

std::vector<std::vector<std::uint8_t>> LoopbackUdp::Drain() {
    std::vector<std::vector<std::uint8_t>> out;
    std::uint8_t buf[2048];
    for (;;) {
        const ssize_t n = ::recv(_fd, buf, sizeof buf, MSG_DONTWAIT);
        // Ends on an empty queue or an error. Zero is a datagram without payload and is kept as an
        // empty entry.
        if (n < 0) return out;
        out.emplace_back(buf, buf + n);
    }
}

}  // namespace qs::test
