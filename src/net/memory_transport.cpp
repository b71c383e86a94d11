#include "net/memory_transport.h"

#include "engine/runtime.h"

#include <algorithm>

namespace qs::net {
namespace {

using Endpoint = MemoryNetwork::Endpoint;
using EndpointPtr = MemoryNetwork::EndpointPtr;

// The poll is counted before the inbox is checked, so an event due at count 6 arrives in the sixth
// poll. Draining stops at the first event not yet due, so a later one never overtakes it, even if
// the delay setting was lowered in between.
void Drain(std::mutex& mutex, Endpoint& e, std::vector<TransportEvent>& events) {
    std::lock_guard lock(mutex);
    ++e.polls;
    while (!e.inbox.empty() && e.inbox.front().due <= e.polls) {
        events.push_back(std::move(e.inbox.front().event));
        e.inbox.pop_front();
    }
}

class MemoryServer final : public ServerTransport {
public:
    explicit MemoryServer(std::shared_ptr<MemoryNetwork> net) : _net(std::move(net)) {}
    ~MemoryServer() override {
        if (!_listening) return;
        std::vector<ConnectionId> ids;
        {
            std::lock_guard lock(_net->mutex());
            if (auto* l = _net->FindListener(_port))
                for (auto& [id, ep] : l->clients) ids.push_back(id);
        }
        for (ConnectionId id : ids) Drop(id, CloseReason::ServerStopped);
        _net->Unlisten(_port);
    }
    bool Start(std::uint16_t port, std::string& error) override {
        if (!_net->Listen(port, _self)) {
            error = "memory port " + std::to_string(port) + " in use";
            return false;
        }
        _port = port;
        _listening = true;
        return true;
    }
    std::uint16_t port() const override { return _port; }
    void Send(ConnectionId to, Channel channel, std::span<const std::uint8_t> packet) override {
        EndpointPtr peer = Peer(to);
        if (peer) _net->Deliver(peer, {TransportEvent::Type::Data, 0, channel, {packet.begin(), packet.end()}});
    }
    void Disconnect(ConnectionId connection, CloseReason reason) override { Drop(connection, reason); }
    void Poll(std::vector<TransportEvent>& events) override { Drain(_net->mutex(), *_self, events); }
    void Flush() override {}
    std::string Address(ConnectionId connection) const override { return "memory:" + std::to_string(connection); }
    std::string listenAddress() const override { return "the in-memory network"; }

private:
    EndpointPtr Peer(ConnectionId id) {
        std::lock_guard lock(_net->mutex());
        auto* l = _net->FindListener(_port);
        if (!l) return nullptr;
        auto it = l->clients.find(id);
        return it == l->clients.end() ? nullptr : it->second;
    }
    void Drop(ConnectionId id, CloseReason reason) {
        EndpointPtr peer;
        {
            std::lock_guard lock(_net->mutex());
            auto* l = _net->FindListener(_port);
            if (!l) return;
            auto it = l->clients.find(id);
            if (it == l->clients.end()) return;
            peer = it->second;
            l->clients.erase(it);
        }
        _net->Deliver(peer, {TransportEvent::Type::Disconnected, 0, Channel::Reliable, {}, {}, reason});
        _net->Deliver(_self, {TransportEvent::Type::Disconnected, id, Channel::Reliable, {}});
    }

    std::shared_ptr<MemoryNetwork> _net;
    EndpointPtr _self = std::make_shared<Endpoint>();
    std::uint16_t _port = 0;
    bool _listening = false;
};

class MemoryClient final : public ClientTransport {
public:
    explicit MemoryClient(std::shared_ptr<MemoryNetwork> net) : _net(std::move(net)) {}
    ~MemoryClient() override { Disconnect(); }
    bool Connect(const std::string&, std::uint16_t port, std::string&) override {
        _port = port;
        EndpointPtr server;
        // An id of 0 means that no server listens on the port; real ids start at 1.
        _id = _net->Join(port, _self, server);
        if (_id == 0) {
            // Nobody listens: the attempt fails the way a real one times out.
            _net->Deliver(_self, {TransportEvent::Type::Disconnected, 0, Channel::Reliable, {}});
            return true;
        }
        // Held weakly, so a client does not keep the endpoint of a destroyed server alive.
        _server = server;
        _net->Deliver(server, {TransportEvent::Type::Connected, _id, Channel::Reliable, {}});
        _net->Deliver(_self, {TransportEvent::Type::Connected, 0, Channel::Reliable, {}});
        return true;
    }
    void Send(Channel channel, std::span<const std::uint8_t> packet) override {
        // The endpoint can outlive the link: after the server drops this client the pointer still
        // locks, so the listener's table is asked as well.
        if (auto s = _server.lock(); s && Linked())
            _net->Deliver(s, {TransportEvent::Type::Data, _id, channel, {packet.begin(), packet.end()}});
    }
    void Disconnect() override {
        if (_id == 0) return;
        EndpointPtr server;
        {
            std::lock_guard lock(_net->mutex());
            // If the server has already dropped this client, erase finds nothing and no second
            // Disconnected is sent.
            if (auto* l = _net->FindListener(_port); l && l->clients.erase(_id)) server = l->endpoint;
        }
        if (server) _net->Deliver(server, {TransportEvent::Type::Disconnected, _id, Channel::Reliable, {}});
        _id = 0;
    }
    void Poll(std::vector<TransportEvent>& events) override { Drain(_net->mutex(), *_self, events); }
    void Flush() override {}

private:
    bool Linked() {
        std::lock_guard lock(_net->mutex());
        auto* l = _net->FindListener(_port);
        return l && l->clients.count(_id);
    }
    std::shared_ptr<MemoryNetwork> _net;
    EndpointPtr _self = std::make_shared<Endpoint>();
    std::weak_ptr<Endpoint> _server;
    std::uint16_t _port = 0;
    ConnectionId _id = 0;
};

}  // namespace

std::shared_ptr<MemoryNetwork> MemoryNetwork::Create(MemoryNetworkSettings settings) {
    // The constructor is private, which rules out make_shared. The shared pointer is also what
    // lets MakeServer and MakeClient call shared_from_this.
    return std::shared_ptr<MemoryNetwork>(new MemoryNetwork(settings));
}

// Each transport holds the network by shared pointer, so the network lives at least as long as its
// transports.
std::unique_ptr<ServerTransport> MemoryNetwork::MakeServer() { return std::make_unique<MemoryServer>(shared_from_this()); }
std::unique_ptr<ClientTransport> MemoryNetwork::MakeClient() { return std::make_unique<MemoryClient>(shared_from_this()); }

std::uint64_t MemoryNetwork::bytesSent() const {
    std::lock_guard lock(_mutex);
    return _bytes;
}

bool MemoryNetwork::Listen(std::uint16_t& port, const EndpointPtr& server) {
    std::lock_guard lock(_mutex);
    // Port 0 asks for a free port. The search begins at 49152 and skips ports in use: if 49152 is
    // taken, the caller gets 49153 and the next search starts at 49154.
    if (port == 0)
        while (_listeners.count(_nextEphemeral)) ++_nextEphemeral;
    if (port == 0) port = _nextEphemeral++;
    if (_listeners.count(port)) return false;
    _listeners[port].endpoint = server;
    return true;
}

void MemoryNetwork::Unlisten(std::uint16_t port) {
    std::lock_guard lock(_mutex);
    _listeners.erase(port);
}

// The caller must hold the mutex and keep it while using the result, because Unlisten destroys the
// listener.
MemoryNetwork::Listener* MemoryNetwork::FindListener(std::uint16_t port) {
    auto it = _listeners.find(port);
    return it == _listeners.end() ? nullptr : &it->second;
}

ConnectionId MemoryNetwork::Join(std::uint16_t port, const EndpointPtr& client, EndpointPtr& server) {
    std::lock_guard lock(_mutex);
    Listener* l = FindListener(port);
    if (!l) return 0;
    const ConnectionId id = l->nextId++;
    l->clients[id] = client;
    server = l->endpoint;
    return id;
}

// Packets are sent in a runtime's frame, whose generator is the sender's own (and is not shared
// between threads). A packet sent outside any frame, by a test's hand, is never lost.
bool MemoryNetwork::Lost(const TransportEvent& event) const {
    const double loss = _settings.unreliableLoss;
    if (event.type != TransportEvent::Type::Data || event.channel != Channel::Unreliable || loss <= 0) return false;
    Runtime* sender = Runtime::Current();
    return sender && (sender->random().Value() < loss || loss >= 1);
}

void MemoryNetwork::Deliver(const EndpointPtr& to, TransportEvent event) {
    const bool lost = Lost(event);
    std::lock_guard lock(_mutex);
    _bytes += event.data.size();
    if (lost) return;
    to->inbox.push_back({std::move(event), to->polls + 1 + std::max(0, _settings.delayPolls)});
}

}  // namespace qs::net
