// ENet on 127.0.0.1 that keeps hold of the server's transport, so a benchmark can read what the
// server put on the wire.
#pragma once

#include "net/enet_transport.h"

#include <cstdint>
#include <memory>

namespace qs::bench {

class WireCountingEnet final : public net::TransportProvider {
public:
    WireCountingEnet() {
        net::EnetSettings s;
        s.bindAddress = "127.0.0.1";
        _inner = std::make_unique<net::EnetTransportProvider>(s);
    }
    std::unique_ptr<net::ServerTransport> MakeServer() override {
        auto t = _inner->MakeServer();
        server = static_cast<net::EnetServerTransport*>(t.get());
        return t;
    }
    std::unique_ptr<net::ClientTransport> MakeClient() override { return _inner->MakeClient(); }
    std::uint64_t wireBytes() const { return server ? server->counters().sentBytes : 0; }
    net::EnetServerTransport* server = nullptr;

private:
    std::unique_ptr<net::EnetTransportProvider> _inner;
};

}  // namespace qs::bench
