// One end of a link between the server and a client, as each side sees it: the server holds one
// per client, a client holds one to its server. Messages sent on a connection are batched per
// channel and leave at the network-send stage of the frame (or when a batch is full). Hold one
// across frames by Handle: it reads as empty once the connection is gone, whatever id a later
// connection reuses.
#pragma once

#include "engine/log.h"
#include "engine/object.h"
#include "net/network_message.h"
#include "net/peer_budget.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qs::net {

class ReplicatedObject;

// Where a connection's packets go: its transport (for a host's own client, the in-process one).
struct ConnectionSink {
    std::function<void(Channel, std::span<const std::uint8_t>)> send;
    std::function<void(CloseReason)> close;
};

// Whether the client at the far end lives in the server's own runtime (a host's own client). It
// then shares the server's objects, scene and world instead of building copies of them, so
// nothing that only keeps copies in step is sent to it.
enum class PeerRuntime : std::uint8_t { Separate, SharedWithServer };

class NetworkConnection : public Object {
public:
    static constexpr std::size_t UNRELIABLE_BATCH = 1200;        // bytes; stays within one UDP datagram
    static constexpr std::size_t RELIABLE_BATCH = 256 * 1024;    // bytes; the transport fragments it

    NetworkConnection(ConnectionId id, std::string address, ConnectionSink sink,
                      PeerRuntime peer = PeerRuntime::Separate)
        : _id(id), _address(std::move(address)), _sink(std::move(sink)), _peer(peer),
          _logSource("connection " + std::to_string(id)) {}
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    ConnectionId id() const { return _id; }
    const std::string& address() const { return _address; }
    bool sharesServerRuntime() const { return _peer == PeerRuntime::SharedWithServer; }
    // The peer's address without its port: what several connections from one machine share.
    std::string host() const;

    // Server side: when the connection came (real seconds), and when it is to be closed (0: not
    // planned) because it was refused or did not authenticate in time.
    double connectedAt() const { return _connectedAt; }
    void SetConnectedAt(double t) { _connectedAt = t; }
    double closeAt() const { return _closeAt; }
    // Plans the close for `t`, unless an earlier one is planned already.
    void CloseAt(double t) {
        if (_closeAt == 0 || t < _closeAt) _closeAt = t;
    }
    // What the peer sent this second, and the lines it caused in the log.
    PeerBudget& budget() { return _budget; }
    LogSource& logSource() { return _logSource; }

    // The peer's hello named this build's protocol (the host's own client needs none); until then
    // nothing but a hello is read from it.
    bool helloAccepted() const { return _helloAccepted; }
    void SetHelloAccepted(bool value) { _helloAccepted = value; }
    bool isAuthenticated() const { return _authenticated; }
    void SetAuthenticated(bool value) { _authenticated = value; }
    // Server side: the client has loaded the online scene and receives spawns.
    bool isReady() const { return _ready; }
    void SetReady(bool value) { _ready = value; }
    // Closing was asked for; nothing more is read from it.
    bool isClosing() const { return _closing; }

    // The connection's player object (server side) and every object it owns.
    ReplicatedObject* identity() const { return _identity.Get(); }
    void SetIdentity(ReplicatedObject* player);
    std::vector<NetId>& owned() { return _owned; }

    template <NetworkMessage M>
    void Send(const M& message, Channel channel = Channel::Reliable) {
        if (_closing) return;
        NetworkWriter& batch = _batches[static_cast<int>(channel)];
        const std::size_t before = batch.size();
        WriteMessage(batch, message);
        const std::size_t limit = channel == Channel::Reliable ? RELIABLE_BATCH : UNRELIABLE_BATCH;
        if (batch.size() > limit && before > 0) {
            // Send what was there before, keep the new message for the next packet.
            std::vector<std::uint8_t> tail(batch.data() + before, batch.data() + batch.size());
            batch.Truncate(before);
            FlushChannel(channel);
            batch.WriteRaw(tail);
        }
    }
    // One framed message from an id and a ready body (tools and tests that craft raw bytes).
    void SendFramed(MessageId id, std::span<const std::uint8_t> body, Channel channel = Channel::Reliable) {
        if (_closing) return;
        NetworkWriter& batch = _batches[static_cast<int>(channel)];
        batch.WriteNumber<MessageId>(id);
        batch.WriteNumber<std::uint32_t>(static_cast<std::uint32_t>(body.size()));
        batch.WriteRaw(body);
    }
    // Hands the batched messages to the transport.
    void Flush();
    // Flushes, then asks the transport to close.
    // Sends what is batched, then closes; a server tells the client `reason`.
    void Disconnect(CloseReason reason = CloseReason::Unspecified);

    std::uint64_t bytesSent() const { return _bytesSent; }

private:
    void FlushChannel(Channel channel);

    ConnectionId _id;
    std::string _address;
    ConnectionSink _sink;
    PeerRuntime _peer;
    NetworkWriter _batches[CHANNEL_COUNT];
    Handle<ReplicatedObject> _identity;
    std::vector<NetId> _owned;
    std::uint64_t _bytesSent = 0;
    double _connectedAt = 0, _closeAt = 0;
    PeerBudget _budget;
    LogSource _logSource;
    bool _helloAccepted = false;
    bool _authenticated = false;
    bool _ready = false;
    bool _closing = false;
};

}  // namespace qs::net
