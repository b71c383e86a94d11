#include "net/local_transport.h"

#include <vector>

namespace qs::net {
namespace {

// Both ends live on the main thread of one runtime, so the queues need no lock.
struct LocalLink {
    std::vector<TransportEvent> toServer;
    std::vector<TransportEvent> toClient;
    bool connected = false;  // the client end has dialled and neither end has closed since
};

// Events are moved out in arrival order, behind whatever the caller's vector already holds.
void Take(std::vector<TransportEvent>& queue, std::vector<TransportEvent>& events) {
    for (auto& e : queue) events.push_back(std::move(e));
    queue.clear();
}

class LocalServerTransport final : public ServerTransport {
public:
    explicit LocalServerTransport(std::shared_ptr<LocalLink> link) : _link(std::move(link)) {}
    ~LocalServerTransport() override { Disconnect(LOCAL_CONNECTION, CloseReason::ServerStopped); }
    bool Start(std::uint16_t, std::string&) override { return true; }
    std::uint16_t port() const override { return 0; }
    void Send(ConnectionId, Channel channel, std::span<const std::uint8_t> packet) override {
        if (_link->connected) _link->toClient.push_back({TransportEvent::Type::Data, 0, channel, {packet.begin(), packet.end()}});
    }
    void Disconnect(ConnectionId, CloseReason reason) override {
        if (!_link->connected) return;
        _link->connected = false;
        _link->toClient.push_back({TransportEvent::Type::Disconnected, 0, Channel::Reliable, {}, {}, reason});
        _link->toServer.push_back({TransportEvent::Type::Disconnected, LOCAL_CONNECTION, Channel::Reliable, {}});
    }
    void Poll(std::vector<TransportEvent>& events) override { Take(_link->toServer, events); }
    void Flush() override {}
    std::string Address(ConnectionId) const override { return "local"; }
    std::string listenAddress() const override { return "this process only"; }

private:
    std::shared_ptr<LocalLink> _link;
};

class LocalClientTransport final : public ClientTransport {
public:
    explicit LocalClientTransport(std::shared_ptr<LocalLink> link) : _link(std::move(link)) {}
    ~LocalClientTransport() override { Disconnect(); }
    bool Connect(const std::string&, std::uint16_t, std::string& error) override {
        // This is never reset, so a second Connect fails even after the link has closed.
        if (_dialled) {
            error = "the host's own link is used up";
            return false;
        }
        _dialled = true;
        _link->connected = true;
        // Both events go in before any Send can pass the connected check, so each end sees
        // Connected ahead of data.
        _link->toServer.push_back({TransportEvent::Type::Connected, LOCAL_CONNECTION, Channel::Reliable, {}});
        _link->toClient.push_back({TransportEvent::Type::Connected, 0, Channel::Reliable, {}});
        return true;
    }
    void Send(Channel channel, std::span<const std::uint8_t> packet) override {
        if (_link->connected)
            _link->toServer.push_back({TransportEvent::Type::Data, LOCAL_CONNECTION, channel, {packet.begin(), packet.end()}});
    }
    void Disconnect() override {
        if (!_link->connected) return;
        _link->connected = false;
        // Only the server is told; the client end gets no event for its own close.
        _link->toServer.push_back({TransportEvent::Type::Disconnected, LOCAL_CONNECTION, Channel::Reliable, {}});
    }
    void Poll(std::vector<TransportEvent>& events) override { Take(_link->toClient, events); }
    void Flush() override {}

private:
    std::shared_ptr<LocalLink> _link;
    bool _dialled = false;
};

}  // namespace

LocalTransportPair MakeLocalTransportPair() {
    // Both ends share ownership of the link, so they can be destroyed in either order and the
    // survivor can still poll what was queued.
    auto link = std::make_shared<LocalLink>();
    return {std::make_unique<LocalServerTransport>(link), std::make_unique<LocalClientTransport>(link)};
}

}  // namespace qs::net
