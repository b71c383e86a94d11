#include "net/enet_transport.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <fmt/format.h>

#include <chrono>
#include <mutex>

namespace qs::net {

void EnsureEnet() {
    static std::once_flag once;
    // Both transport constructors come through here, so the library is ready before a host is
    // created. Concurrent first callers wait until the one running the lambda has finished.
    std::call_once(once, [] {
        enet_initialize();
        std::atexit(enet_deinitialize);
    });
}

namespace {

ENetPacket* MakePacket(Channel channel, std::span<const std::uint8_t> bytes) {
    // Without the fragment flag, ENet would send an unreliable packet larger than the MTU as
    // reliable fragments, and a lost piece would then be resent.
    const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    return enet_packet_create(bytes.data(), bytes.size(), flags);
}

void SendOn(ENetPeer* peer, Channel channel, std::span<const std::uint8_t> bytes) {
    ENetPacket* p = MakePacket(channel, bytes);
    // A successful send hands the packet to ENet, which frees it later. On a negative result, for
    // example when the peer is no longer connected, it is still ours and has to be destroyed here.
    if (p && enet_peer_send(peer, static_cast<enet_uint8>(channel), p) < 0) enet_packet_destroy(p);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Any id other than 1 counts as reliable.
Channel ChannelOf(enet_uint8 id) { return id == 1 ? Channel::Unreliable : Channel::Reliable; }

EnetCounters CountersOf(const ENetHost* h) {
    EnetCounters c;
    if (!h) return c;
    c.sentBytes = h->totalSentData;
    c.receivedBytes = h->totalReceivedData;
    c.sentPackets = h->totalSentPackets;
    c.receivedPackets = h->totalReceivedPackets;
    return c;
}

}  // namespace

EnetServerTransport::EnetServerTransport(EnetSettings settings) : _settings(std::move(settings)) { EnsureEnet(); }

EnetServerTransport::~EnetServerTransport() {
    if (!_host) return;
    // Tell every peer at once, so clients see the server leave instead of waiting for a timeout.
    for (auto& [id, peer] : _peers) enet_peer_disconnect_now(peer, static_cast<enet_uint32>(CloseReason::ServerStopped));
    enet_host_flush(_host);
    enet_host_destroy(_host);
}

bool EnetServerTransport::Start(std::uint16_t port, std::string& error) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    // An empty setting skips the parse and leaves ENET_HOST_ANY in place. Only a numeric address
    // is accepted here; host names are not looked up.
    if (!_settings.bindAddress.empty() && enet_address_set_host_ip(&address, _settings.bindAddress.c_str()) != 0) {
        error = "bad bind address " + _settings.bindAddress;
        return false;
    }
    address.port = port;
    // The two zeros leave incoming and outgoing bandwidth unlimited.
    _host = enet_host_create(&address, _settings.maxConnections, CHANNEL_COUNT, 0, 0);
    if (!_host) {
        error = _settings.bindAddress.empty()
                    ? "cannot listen on UDP port " + std::to_string(port) + " (in use?)"
                    : "cannot listen on " + _settings.bindAddress + " UDP port " + std::to_string(port) +
                          " (not an address of this machine, or the port is in use)";
        return false;
    }
    // An ENet host without a compressor discards compressed datagrams, so server and client must
    // use the same setting.
    if (_settings.compress) enet_host_compress_with_range_coder(_host);
    _port = _host->address.port;
    return true;
}

void EnetServerTransport::Send(ConnectionId to, Channel channel, std::span<const std::uint8_t> packet) {
    // An id that has already gone is ignored, so callers may send to a connection whose
    // Disconnected event they have not handled yet.
    auto it = _peers.find(to);
    if (it != _peers.end()) SendOn(it->second, channel, packet);
}

void EnetServerTransport::Disconnect(ConnectionId connection, CloseReason reason) {
    auto it = _peers.find(connection);
    if (it != _peers.end()) enet_peer_disconnect_later(it->second, static_cast<enet_uint32>(reason));
}

void EnetServerTransport::DropStalledHandshakes() {
    // A peer that sent a connect and never answers the reply holds its slot until ENet's own
    // timeout, up to half a minute; a few such connects a second would fill every slot.
    const double now = SteadySeconds();
    // Slot numbers are stable for the life of the host, so this grows once and later calls keep
    // the recorded times. Zero means no unfinished handshake was seen in that slot.
    _handshakeSince.resize(_host->peerCount, 0);
    for (std::size_t i = 0; i < _host->peerCount; ++i) {
        ENetPeer& peer = _host->peers[i];
        if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
            _handshakeSince[i] = 0;
            continue;
        }
        // The clock starts at the first Poll that sees the handshake. With a timeout of 2, a slot
        // first seen at 100.0 s is kept at 102.0 and freed at the first Poll after that.
        if (_handshakeSince[i] == 0)
            _handshakeSince[i] = now;
        else if (now - _handshakeSince[i] > _settings.handshakeTimeout) {
            // A reset raises no event. None is needed, because a peer in this state has not been
            // given an id or reported as Connected.
            enet_peer_reset(&peer);
            _handshakeSince[i] = 0;
        }
    }
}

void EnetServerTransport::Poll(std::vector<TransportEvent>& events) {
    if (!_host) return;
    DropStalledHandshakes();
    ENetEvent ev;
    // A timeout of 0 returns at once when nothing is pending, so the loop drains what has arrived
    // without stalling the caller.
    while (enet_host_service(_host, &ev, 0) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            const ConnectionId id = _nextId++;
            // The id travels in the peer's user pointer, so later events find it without searching
            // _peers. Ids start at 1, which leaves a null pointer to mean "no id".
            ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            enet_peer_timeout(ev.peer, _settings.timeoutLimit, _settings.timeoutMinimum, _settings.timeoutMaximum);
            _peers[id] = ev.peer;
            events.push_back({TransportEvent::Type::Connected, id, Channel::Reliable, {}});
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            const auto id = static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
            // The bytes are copied into the event because the ENet packet is destroyed right
            // after, whether or not an event was made.
            if (id != 0)
                events.push_back({TransportEvent::Type::Data, id, ChannelOf(ev.channelID),
                                  std::vector<std::uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength)});
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            const auto id = static_cast<ConnectionId>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
            // ENet reuses peer slots, so the old id must not stay behind for the next connection.
            ev.peer->data = nullptr;
            // The erase count makes sure an id is reported as Disconnected once at most.
            if (id != 0 && _peers.erase(id)) events.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, {}});
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
}

void EnetServerTransport::Flush() {
    if (_host) enet_host_flush(_host);
}

std::string EnetServerTransport::Address(ConnectionId connection) const {
    auto it = _peers.find(connection);
    if (it == _peers.end()) return {};
    char ip[64] = {};
    enet_address_get_host_ip(&it->second->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(it->second->address.port);
}

EnetCounters EnetServerTransport::counters() const { return CountersOf(_host); }

EnetClientTransport::EnetClientTransport(EnetSettings settings) : _settings(std::move(settings)) { EnsureEnet(); }

EnetClientTransport::~EnetClientTransport() {
    if (!_host) return;
    if (_peer) enet_peer_disconnect_now(_peer, 0);
    enet_host_flush(_host);
    enet_host_destroy(_host);
}

bool EnetClientTransport::Connect(const std::string& host, std::uint16_t port, std::string& error) {
    ENetAddress address{};
    // Numeric addresses only would be enough for the game, but names like "localhost" are handy.
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error = "cannot resolve " + host;
        return false;
    }
    address.port = port;
    // Without a local address the host accepts no incoming connections. Its single peer slot is
    // for the server.
    _host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
    if (!_host) {
        error = "cannot open a UDP socket";
        return false;
    }
    if (_settings.compress) enet_host_compress_with_range_coder(_host);
    // This only starts the attempt. Returning true does not mean connected: the outcome arrives
    // from Poll as a Connected or Disconnected event.
    _peer = enet_host_connect(_host, &address, CHANNEL_COUNT, 0);
    if (!_peer) {
        error = "no free peer slot";
        return false;
    }
    enet_peer_timeout(_peer, _settings.timeoutLimit, _settings.timeoutMinimum, _settings.timeoutMaximum);
    return true;
}

void EnetClientTransport::Send(Channel channel, std::span<const std::uint8_t> packet) {
    // Packets sent before the Connected event are dropped, not queued.
    if (_peer && _connected) SendOn(_peer, channel, packet);
}

void EnetClientTransport::Disconnect() {
    if (_peer) enet_peer_disconnect_later(_peer, 0);
}

void EnetClientTransport::Poll(std::vector<TransportEvent>& events) {
    if (!_host) return;
    // The connect goes out with the first service, not when it was asked for: the deadline counts
    // from here, so a slow first frame does not use it up.
    if (_peer && !_connected && _connectSince == 0) _connectSince = SteadySeconds();
    ENetEvent ev;
    while (enet_host_service(_host, &ev, 0) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            _connected = true;
            events.push_back({TransportEvent::Type::Connected, 0, Channel::Reliable, {}});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            events.push_back({TransportEvent::Type::Data, 0, ChannelOf(ev.channelID),
                              std::vector<std::uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength)});
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            _connected = false;
            _peer = nullptr;
            events.push_back({TransportEvent::Type::Disconnected, 0, Channel::Reliable, {}, {},
                              static_cast<CloseReason>(ev.data)});
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // A closed port answers nothing ENet listens to; give up on a deadline.
    if (_peer && !_connected && SteadySeconds() - _connectSince > _settings.connectTimeout) {
        enet_peer_reset(_peer);
        _peer = nullptr;
        events.push_back({TransportEvent::Type::Disconnected, 0, Channel::Reliable, {},
                          fmt::format("no answer within {:g} s", _settings.connectTimeout)});
    }
}

void EnetClientTransport::Flush() {
    if (_host) enet_host_flush(_host);
}

EnetCounters EnetClientTransport::counters() const { return CountersOf(_host); }

}  // namespace qs::net
