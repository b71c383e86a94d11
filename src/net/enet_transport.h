// The real transport: ENet over UDP (IPv4), two channels (0 reliable and ordered, 1 unreliable
// and sequenced), range-coder compression, and peer timeouts so a vanished peer is noticed.
#pragma once

#include "net/transport.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace qs::net {

// ENet's own process set-up, once per process; every user of raw ENet calls it first. It holds
// no state on this platform, but the library's contract asks for it.
void EnsureEnet();

struct EnetSettings {
    std::string bindAddress;            // server: address to listen on; empty for every interface
    // Server: peers at once, counting handshakes in progress. Well above what the game admits,
    // so a flood of connects cannot take the places the game's own admission decides about.
    std::size_t maxConnections = 256;
    double handshakeTimeout = 2;        // server: seconds a peer may take to finish connecting
    // Client: seconds a connect may wait for the server's answer. ENet alone keeps resending for
    // timeoutMaximum and more, long after a person has concluded nobody is there.
    double connectTimeout = 5;
    std::uint32_t timeoutLimit = 32;    // ENet's count of unacknowledged resends before giving up
    std::uint32_t timeoutMinimum = 5000;  // milliseconds without an answer before a peer may time out
    std::uint32_t timeoutMaximum = 15000; // milliseconds without an answer after which it always does
    bool compress = true;               // range coder on every packet
};

// Peer-to-peer statistics of one ENet host, for load tools and benchmarks.
struct EnetCounters {
    std::uint64_t sentBytes = 0, receivedBytes = 0, sentPackets = 0, receivedPackets = 0;
};

class EnetServerTransport final : public ServerTransport {
public:
    explicit EnetServerTransport(EnetSettings settings = {});
    ~EnetServerTransport() override;
    bool Start(std::uint16_t port, std::string& error) override;
    std::uint16_t port() const override { return _port; }
    void Send(ConnectionId to, Channel channel, std::span<const std::uint8_t> packet) override;
    void Disconnect(ConnectionId connection, CloseReason reason = CloseReason::Unspecified) override;
    void Poll(std::vector<TransportEvent>& events) override;
    void Flush() override;
    std::string Address(ConnectionId connection) const override;
    std::string listenAddress() const override {
        return _settings.bindAddress.empty() ? "every address" : _settings.bindAddress;
    }
    EnetCounters counters() const;

private:
    EnetSettings _settings;
    _ENetHost* _host = nullptr;
    std::uint16_t _port = 0;
    ConnectionId _nextId = 1;
    std::unordered_map<ConnectionId, _ENetPeer*> _peers;
    std::vector<double> _handshakeSince;  // by peer slot: when its unfinished handshake was first seen
    void DropStalledHandshakes();
};

class EnetClientTransport final : public ClientTransport {
public:
    explicit EnetClientTransport(EnetSettings settings = {});
    ~EnetClientTransport() override;
    bool Connect(const std::string& host, std::uint16_t port, std::string& error) override;
    void Send(Channel channel, std::span<const std::uint8_t> packet) override;
    void Disconnect() override;
    void Poll(std::vector<TransportEvent>& events) override;
    void Flush() override;
    EnetCounters counters() const;

private:
    EnetSettings _settings;
    _ENetHost* _host = nullptr;
    _ENetPeer* _peer = nullptr;
    bool _connected = false;
    double _connectSince = 0;  // steady-clock seconds when the connect went out; 0: not yet
};

class EnetTransportProvider final : public TransportProvider {
public:
    explicit EnetTransportProvider(EnetSettings settings = {}) : _settings(std::move(settings)) {}
    std::unique_ptr<ServerTransport> MakeServer() override { return std::make_unique<EnetServerTransport>(_settings); }
    std::unique_ptr<ClientTransport> MakeClient() override { return std::make_unique<EnetClientTransport>(_settings); }
    EnetSettings& settings() { return _settings; }

private:
    EnetSettings _settings;
};

}  // namespace qs::net
