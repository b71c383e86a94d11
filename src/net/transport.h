// The transport seam: a server transport accepts many connections, a client transport makes
// one. The replication layer only sees packets on two channels and connect/disconnect events,
// so the real ENet transport and the in-memory one used by tests are interchangeable.
#pragma once

#include "net/net_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qs::net {

struct TransportEvent {
    enum class Type : std::uint8_t { Connected, Data, Disconnected };
    Type type = Type::Data;
    ConnectionId connection = 0;  // client transports report 0
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> data;
    std::string reason;  // Disconnected: why, when the transport knows (empty otherwise)
    CloseReason closeReason = CloseReason::Unspecified;  // Disconnected at a client: what the server gave
};

class ServerTransport {
public:
    virtual ~ServerTransport() = default;
    // Listens on `port` (0: an ephemeral port); false with `error` filled when it cannot.
    virtual bool Start(std::uint16_t port, std::string& error) = 0;
    virtual std::uint16_t port() const = 0;
    virtual void Send(ConnectionId to, Channel channel, std::span<const std::uint8_t> packet) = 0;
    // Closes after what is already queued has gone out, telling the client `reason`; a
    // Disconnected event follows.
    virtual void Disconnect(ConnectionId connection, CloseReason reason = CloseReason::Unspecified) = 0;
    virtual void Poll(std::vector<TransportEvent>& events) = 0;
    virtual void Flush() = 0;
    virtual std::string Address(ConnectionId connection) const = 0;
    // Where it listens, as the operator's log names it: an address, or "every address".
    virtual std::string listenAddress() const = 0;
};

class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    // Starts connecting; a Connected or Disconnected event tells how it went.
    virtual bool Connect(const std::string& host, std::uint16_t port, std::string& error) = 0;
    virtual void Send(Channel channel, std::span<const std::uint8_t> packet) = 0;
    virtual void Disconnect() = 0;
    virtual void Poll(std::vector<TransportEvent>& events) = 0;
    virtual void Flush() = 0;
};

// Makes the transports of one kind; the network manager holds one.
class TransportProvider {
public:
    virtual ~TransportProvider() = default;
    virtual std::unique_ptr<ServerTransport> MakeServer() = 0;
    virtual std::unique_ptr<ClientTransport> MakeClient() = 0;
};

}  // namespace qs::net
