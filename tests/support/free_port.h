// A UDP port on 127.0.0.1 that nothing holds right now, for servers and discovery sockets that a
// test starts and that must not meet another test's (or a real server's) fixed port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

namespace qs::test {

// The system picks the port; the socket is closed again at once, so the caller binds it next.
inline std::uint16_t FreeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    std::uint16_t port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    if (port == 0) port = static_cast<std::uint16_t>(40000 + std::random_device{}() % 20000);
    return port;
}

inline std::string FreeUdpPortText() { return std::to_string(FreeUdpPort()); }

}  // namespace qs::test
