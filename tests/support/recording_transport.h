// A transport provider that hands out its inner provider's transports, keeping a copy of every
// packet its client transports receive: what a peer's bytes held, for tests that assert what
// must never reach a connection. Header-only, for test programs that link the replication layer.
#pragma once

#include "net/transport.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace qs::test {

class RecordingTransport final : public net::TransportProvider {
public:
    explicit RecordingTransport(std::shared_ptr<net::TransportProvider> inner) : _inner(std::move(inner)) {}

    std::unique_ptr<net::ServerTransport> MakeServer() override { return _inner->MakeServer(); }
    std::unique_ptr<net::ClientTransport> MakeClient() override {
        return std::make_unique<Client>(_inner->MakeClient(), _received);
    }
    // Every data packet a client of this provider received, in order.
    const std::vector<std::vector<std::uint8_t>>& received() const { return *_received; }
    // Whether `text` occurs in any received packet.
    bool Received(std::string_view text) const {
        for (const auto& p : *_received)
            if (std::search(p.begin(), p.end(), text.begin(), text.end()) != p.end()) return true;
        return false;
    }

private:
    using Log = std::vector<std::vector<std::uint8_t>>;
    class Client final : public net::ClientTransport {
    public:
        Client(std::unique_ptr<net::ClientTransport> inner, std::shared_ptr<Log> log)
            : _inner(std::move(inner)), _log(std::move(log)) {}
        bool Connect(const std::string& host, std::uint16_t port, std::string& error) override {
            return _inner->Connect(host, port, error);
        }
        void Send(net::Channel channel, std::span<const std::uint8_t> packet) override { _inner->Send(channel, packet); }
        void Disconnect() override { _inner->Disconnect(); }
        void Poll(std::vector<net::TransportEvent>& events) override {
            const std::size_t from = events.size();
            _inner->Poll(events);
            for (std::size_t i = from; i < events.size(); ++i)
                if (events[i].type == net::TransportEvent::Type::Data) _log->push_back(events[i].data);
        }
        void Flush() override { _inner->Flush(); }

    private:
        std::unique_ptr<net::ClientTransport> _inner;
        std::shared_ptr<Log> _log;
    };

    std::shared_ptr<net::TransportProvider> _inner;
    std::shared_ptr<Log> _received = std::make_shared<Log>();
};

}  // namespace qs::test
