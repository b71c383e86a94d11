// ENet on 127.0.0.1 for tests that use real sockets, and how many frames such a test may step
// while it waits for the sockets.
#pragma once

#include "net/enet_transport.h"

#include <memory>

namespace qs::test {

// Loopback needs a little real time, not a frame count: step until done, bounded in frames.
inline constexpr int SOCKET_FRAMES = 200000;

inline std::shared_ptr<net::TransportProvider> LoopbackTransport() {
    net::EnetSettings s;
    s.bindAddress = "127.0.0.1";
    return std::make_shared<net::EnetTransportProvider>(s);
}

}  // namespace qs::test
