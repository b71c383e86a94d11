// A plain UDP socket bound to a loopback address, for tests that play a hostile peer: spoofed
// discovery answers, floods of requests. It never blocks, and sends only to 127.0.0.0/8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qs::test {

class LoopbackUdp {
public:
    explicit LoopbackUdp(const std::string& ip = "127.0.0.1");  // any port
    ~LoopbackUdp();
    LoopbackUdp(const LoopbackUdp&) = delete;
    LoopbackUdp& operator=(const LoopbackUdp&) = delete;

    bool ok() const { return _fd >= 0; }
    std::uint16_t port() const;
    // False when the datagram could not be sent, or `ip` is not a loopback address.
    bool SendTo(std::uint16_t port, std::span<const std::uint8_t> datagram, const std::string& ip = "127.0.0.1");
    // Every datagram already waiting, without waiting for more.
    std::vector<std::vector<std::uint8_t>> Drain();

private:
    int _fd = -1;
};

}  // namespace qs::test
