// An in-memory network for deterministic tests: servers listen on numbered ports of a shared
// `MemoryNetwork`, clients connect to them, and packets travel through queues. Delay is counted
// in the receiver's polls (one poll per frame), so it is exact under fixed-step tests; loss
// applies to the unreliable channel only, as on a real network with a reliable protocol on top.
// Loss is drawn from the sending runtime's own generator, so a session whose runtimes have fixed
// seeds loses the same packets on every run.
// A transport that is destroyed tells its peers at once, like a peer that closed cleanly.
#pragma once

#include "net/transport.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace qs::net {

struct MemoryNetworkSettings {
    int delayPolls = 0;         // polls of the receiver before a packet arrives
    double unreliableLoss = 0;  // share of unreliable packets dropped, 0..1
};

class MemoryNetwork final : public TransportProvider, public std::enable_shared_from_this<MemoryNetwork> {
public:
    static std::shared_ptr<MemoryNetwork> Create(MemoryNetworkSettings settings = {});

    std::unique_ptr<ServerTransport> MakeServer() override;
    std::unique_ptr<ClientTransport> MakeClient() override;
    MemoryNetworkSettings& settings() { return _settings; }
    // Bytes handed to the network so far (every packet, both directions).
    std::uint64_t bytesSent() const;

    // Internal to the memory transports.
    struct Packet {
        TransportEvent event;
        int due;  // receiver's poll count at which it arrives
    };
    struct Endpoint {
        std::deque<Packet> inbox;
        int polls = 0;
        bool open = true;
    };
    using EndpointPtr = std::shared_ptr<Endpoint>;
    struct Listener {
        EndpointPtr endpoint;
        ConnectionId nextId = 1;
        std::map<ConnectionId, EndpointPtr> clients;  // each client's endpoint
    };
    std::mutex& mutex() const { return _mutex; }
    bool Listen(std::uint16_t& port, const EndpointPtr& server);
    void Unlisten(std::uint16_t port);
    // Links a client endpoint to the server on `port`; 0 when nobody listens there.
    ConnectionId Join(std::uint16_t port, const EndpointPtr& client, EndpointPtr& server);
    void Deliver(const EndpointPtr& to, TransportEvent event);
    Listener* FindListener(std::uint16_t port);

private:
    explicit MemoryNetwork(MemoryNetworkSettings settings) : _settings(settings) {}
    bool Lost(const TransportEvent& event) const;
    MemoryNetworkSettings _settings;
    mutable std::mutex _mutex;
    std::map<std::uint16_t, Listener> _listeners;
    std::uint16_t _nextEphemeral = 49152;
    std::uint64_t _bytes = 0;
};

}  // namespace qs::net
