#include "net/network_server.h"

#include "engine/game_object.h"
#include "net/core_messages.h"
#include "net/local_transport.h"
#include "net/network_protocol.h"
#include "net/network_transform.h"
#include "net/remote_call_dispatch.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"
#include "net/server_guard.h"

#include <algorithm>
#include <cassert>
#include <optional>

namespace qs::net {

NetworkServer::~NetworkServer() {
    // The runtime is going away: release the transport without touching objects or hooks.
    _connections.clear();
    // Transports go last: the sink of each connection holds a raw pointer to the transport it came
    // from.
    _listeners.clear();
}

bool NetworkServer::Listen(Runtime& runtime, TransportProvider& provider, std::uint16_t port, std::string& error) {
    if (_active) {
        error = "the server is already running";
        return false;
    }
    _runtime = &runtime;
    auto transport = provider.MakeServer();
    if (!transport->Start(port, error)) return false;
    _listeners.push_back({std::move(transport), PeerRuntime::Separate});
    _active = true;
    counters = {};
    _resolver = [this](NetId id) { return FindObject(id); };
    const NetworkProtocol& protocol = NetworkProtocol::Of(runtime);
    _version = protocol.version;
    _fingerprint = protocol.Fingerprint(runtime);
    RegisterHandler<HelloMessage>([this](NetworkConnection& c, HelloMessage& m) { OnHello(c, m); }, false);
    RegisterHandler<ReadyMessage>([this](NetworkConnection& c, ReadyMessage& m) { OnReady(c, m); });
    RegisterHandler<RemoteCallMessage>([this](NetworkConnection& c, RemoteCallMessage& m) { OnRemoteCall(c, m); });
    RegisterHandler<TransformUpdateMessage>(
        [this](NetworkConnection& c, TransformUpdateMessage& m) { OnTransformUpdate(c, m); });
    RegisterHandler<PoseAckMessage>([this](NetworkConnection& c, PoseAckMessage& m) { OnPoseAck(c, m); });
    _receiveHook = runtime.AddHook(FrameStage::NetworkReceive, [this] { Receive(); });
    _sendHook = runtime.AddHook(FrameStage::NetworkSend, [this] { Send(); });
    runtime.log().Info("Server listening on port {} at {}", this->port(), _listeners.front().transport->listenAddress());
    return true;
}

void NetworkServer::Shutdown() {
    if (!_active) return;
    if (_inReceive) {
        _shutdownPending = true;
        return;
    }
    _active = false;
    _shutdownPending = false;
    auto spawned = _spawned;
    for (auto& [id, h] : spawned)
        if (ReplicatedObject* o = h.Get()) StopObject(*o, false);
    for (auto& [id, c] : _connections) {
        _closedBytes += c->bytesSent();
        c->Disconnect(CloseReason::ServerStopped);
    }
    for (auto& l : _listeners) l.transport->Flush();
    _runtime->RemoveHook(_receiveHook);
    _runtime->RemoveHook(_sendHook);
    _connections.clear();
    _spawned.clear();
    _poses.Clear();
    _handlers.Clear();
    _listeners.clear();
    _runtime->log().Info("Server stopped");
}

NetworkConnection* NetworkServer::FindConnection(ConnectionId id) {
    auto it = _connections.find(id);
    return it == _connections.end() ? nullptr : it->second.get();
}

// Checks the kind of peer as well as the id, so a connection counts as the host's own only if it
// really shares this runtime.
NetworkConnection* NetworkServer::localConnection() {
    auto* c = FindConnection(LOCAL_CONNECTION);
    return c && c->sharesServerRuntime() ? c : nullptr;
}

// The result points into _listeners and holds only until a listener is added or removed.
NetworkServer::Listener* NetworkServer::FindListener(const ServerTransport* transport) {
    for (auto& l : _listeners)
        if (l.transport.get() == transport) return &l;
    return nullptr;
}

// Adds the live connections to what closed ones left in _closedBytes, so the total does not drop
// when a client leaves: 500 saved bytes and two live connections at 200 and 300 give 1000.
std::uint64_t NetworkServer::bytesSent() const {
    std::uint64_t total = _closedBytes;
    for (auto& [id, c] : _connections) total += c->bytesSent();
    return total;
}

std::unique_ptr<ClientTransport> NetworkServer::AttachLocalClient() {
    if (!_active) return nullptr;
    // One shared listener at a time: its connection uses the single id LOCAL_CONNECTION, and a
    // second one would collide with it in AddConnection.
    for (const auto& l : _listeners)
        if (l.peer == PeerRuntime::SharedWithServer) return nullptr;
    LocalTransportPair pair = MakeLocalTransportPair();
    // The server keeps its end here, and the next Receive is the first to poll it.
    _listeners.push_back({std::move(pair.server), PeerRuntime::SharedWithServer});
    return std::move(pair.client);
}

void NetworkServer::AddConnection(ServerTransport* t, PeerRuntime peer, ConnectionId id) {
    ConnectionSink sink;
    sink.send = [t, id](Channel ch, std::span<const std::uint8_t> p) { t->Send(id, ch, p); };
    sink.close = [t, id](CloseReason reason) { t->Disconnect(id, reason); };
    auto& slot = _connections[id];
    assert(!slot && "two transports reported the same connection id");
    slot = std::make_unique<NetworkConnection>(id, t->Address(id), std::move(sink), peer);
    slot->SetConnectedAt(_runtime->clock().realtimeSinceStartup());
    if (!Admit(*slot)) return;
    {
        // Anyone can connect and leave over and over: until a connection has authenticated, its
        // comings and goings are charged to the newcomers' log budget.
        LogSourceScope scope(_runtime->log(), _admissionLog, slot->connectedAt());
        _runtime->log().Info("Client connected: connection {} from {}", slot->id(), slot->address());
    }
    if (peer == PeerRuntime::SharedWithServer) {
        // The host's own client is this very build.
        slot->SetHelloAccepted(true);
        onConnected(*slot);
        return;
    }
    slot->Send(HelloMessage{_version, _fingerprint});
}

void NetworkServer::OnHello(NetworkConnection& from, HelloMessage& m) {
    if (from.helloAccepted()) return;  // said once; a repeat changes nothing
    if (m.fingerprint != _fingerprint) {
        _runtime->log().Warning("Connection {} refused: it speaks {}, this server {}", from.id(),
                                NetworkProtocol::Name(m.version, m.fingerprint), NetworkProtocol::Name(_version, _fingerprint));
        ++counters.closed["protocol"];
        from.Disconnect(CloseReason::ProtocolMismatch);
        return;
    }
    from.SetHelloAccepted(true);
    onConnected(from);
}

// Polls all transports before any event is handled, because a handler may attach a local client
// and so grow _listeners, which would break the loop over it.
void NetworkServer::Receive() {
    _received.clear();
    for (auto& l : _listeners) {
        _polled.clear();
        l.transport->Poll(_polled);
        for (auto& e : _polled) _received.push_back({l.transport.get(), std::move(e)});
    }
    _inReceive = true;
    // A shutdown asked for by a handler ends the loop, and the events still queued are dropped.
    for (std::size_t i = 0; i < _received.size() && _active && !_shutdownPending; ++i) HandleEvent(_received[i]);
    _inReceive = false;
    // The delayed shutdown can run now that _inReceive is false. It frees the connections, so the
    // sweep is skipped.
    if (_shutdownPending) {
        Shutdown();
        return;
    }
    SweepConnections();
}

bool NetworkServer::Admit(NetworkConnection& newcomer) {
    if (newcomer.sharesServerRuntime()) return true;
    const ConnectionLimits& l = connectionLimits;
    Log& log = _runtime->log();
    int players = 0;
    std::vector<NetworkConnection*> pending, pendingHere;
    for (auto& [id, c] : _connections) {
        if (c.get() == &newcomer || c->isClosing() || c->sharesServerRuntime()) continue;
        if (c->isAuthenticated()) {
            ++players;
            continue;
        }
        pending.push_back(c.get());
        if (c->host() == newcomer.host()) pendingHere.push_back(c.get());
    }
    LogSourceScope scope(log, _admissionLog, newcomer.connectedAt());
    if (players >= l.maxPlayers) {
        log.Warning("Connection {} from {} refused: the server is full ({} players)", newcomer.id(), newcomer.address(), players);
        ++counters.closed["full"];
        newcomer.Disconnect(CloseReason::ServerFull);
        return false;
    }
    // Newcomers that have not authenticated yet are the ones a flood is made of: the oldest of
    // them gives way, so a real player's connection, which authenticates at once, always gets in.
    auto byAge = [](NetworkConnection* a, NetworkConnection* b) { return a->connectedAt() < b->connectedAt(); };
    NetworkConnection* evict = nullptr;
    if (static_cast<int>(pendingHere.size()) >= l.maxPendingPerAddress)
        evict = *std::min_element(pendingHere.begin(), pendingHere.end(), byAge);
    else if (static_cast<int>(pending.size()) >= l.maxPending)
        evict = *std::min_element(pending.begin(), pending.end(), byAge);
    if (evict) {
        log.Warning("Connection {} closed: not authenticated, and a newer connection from {} needs its place", evict->id(),
                    newcomer.host());
        ++counters.closed["displaced"];
        evict->Disconnect();
    }
    return true;
}

void NetworkServer::ReceiveData(NetworkConnection& from, TransportEvent& e) {
    const ConnectionLimits& l = connectionLimits;
    const double now = _runtime->clock().realtimeSinceStartup();
    from.logSource().SetLinesPerSecond(l.logLinesPerSecond);
    LogSourceScope scope(_runtime->log(), from.logSource(), now);
    counters.bytesReceived += e.data.size();
    if (from.sharesServerRuntime()) {
        _handlers.Dispatch(from, e.data, _runtime->log(), &_resolver, limits);
        return;
    }
    const bool authenticated = from.isAuthenticated();
    from.budget().Begin(now, authenticated ? l.messagesPerSecond : l.pendingMessagesPerSecond, l.commandsPerSecond);
    const int dropped = _handlers.Dispatch(from, e.data, _runtime->log(), &_resolver, limits, &from.budget());
    counters.messagesDropped += static_cast<std::uint64_t>(dropped);
    // A real client says nothing wrong before it has authenticated.
    if (dropped > 0 && !authenticated && !from.isAuthenticated()) from.CloseAt(now + l.refusalDelay);
}

void NetworkServer::SweepConnections() {
    const ConnectionLimits& l = connectionLimits;
    Log& log = _runtime->log();
    const double now = _runtime->clock().realtimeSinceStartup();
    _admissionLog.Summarize(now, log);
    for (auto& [id, c] : _connections) {
        if (c->sharesServerRuntime() || c->isClosing()) continue;
        c->logSource().Summarize(now, log);
        c->budget().Begin(now, c->budget().messageLimit(), c->budget().commandLimit());
        if (!c->isAuthenticated() && now - c->connectedAt() >= l.authenticationTimeout) {
            log.Warning("Connection {} closed: not authenticated within {} seconds", id, l.authenticationTimeout);
            ++counters.closed["unauthenticated"];
            c->Disconnect(CloseReason::TooSlow);
        } else if (c->closeAt() > 0 && now >= c->closeAt()) {
            log.Warning("Connection {} closed: it was refused", id);
            ++counters.closed["refused"];
            c->Disconnect(CloseReason::Misbehaving);
        } else if (c->budget().strikes() >= l.strikesBeforeClose) {
            log.Warning("Connection {} closed: over its message limits for {} seconds", id, c->budget().strikes());
            ++counters.closed["flooding"];
            c->Disconnect(CloseReason::Misbehaving);
        }
    }
}

void NetworkServer::HandleEvent(ReceivedEvent& received) {
    // What a transport reported before it was let go of in this same frame is stale.
    const Listener* from = FindListener(received.from);
    if (!from) return;
    const PeerRuntime peer = from->peer;  // handlers below may add a listener and move this one
    TransportEvent& e = received.event;
    switch (e.type) {
    case TransportEvent::Type::Connected:
        AddConnection(received.from, peer, e.connection);
        break;
    case TransportEvent::Type::Data: {
        NetworkConnection* c = FindConnection(e.connection);
        // Data that was still queued when the connection began to close is ignored.
        if (!c || c->isClosing()) return;
        ReceiveData(*c, e);
        break;
    }
    case TransportEvent::Type::Disconnected:
        // The connection must go before its listener, because its sink still points to that
        // transport.
        RemoveConnection(e.connection);
        // The host's own link carries one connection; a later host client gets a new one.
        if (peer == PeerRuntime::SharedWithServer)
            std::erase_if(_listeners, [&](const Listener& l) { return l.transport.get() == received.from; });
        break;
    }
}

void NetworkServer::RemoveConnection(ConnectionId id) {
    auto it = _connections.find(id);
    if (it == _connections.end()) return;
    NetworkConnection& c = *it->second;
    c.logSource().Close(_runtime->log());
    if (!c.isClosing() && !c.sharesServerRuntime()) ++counters.closed["left"];
    {
        std::optional<LogSourceScope> newcomer;
        if (!c.isAuthenticated() && !c.sharesServerRuntime())
            newcomer.emplace(_runtime->log(), _admissionLog, _runtime->clock().realtimeSinceStartup());
        _runtime->log().Info("Client disconnected: connection {}", id);
    }
    // What a vanished client owned goes with it; its player's server stop runs now.
    auto owned = c.owned();
    for (NetId netId : owned)
        if (ReplicatedObject* o = FindObject(netId)) Destroy(o->gameObject());
    for (auto& [netId, h] : _spawned)
        if (ReplicatedObject* o = h.Get()) std::erase(o->_observers, &c);
    _poses.RemoveConnection(id);
    onDisconnected(c);
    _closedBytes += c.bytesSent();
    _connections.erase(id);
}

void NetworkServer::Send() {
    const double now = _runtime->clock().realtimeSinceStartup();
    // Views change before the deltas go: an object that left gets none, one that came has its
    // whole state in its spawn.
    if (now - _lastViewUpdate + 1e-6 >= viewUpdateInterval) {
        _lastViewUpdate = now;
        UpdateObservers();
    }
    NetworkWriter payload;
    EntityStateMessage toOthers, toOwner;
    for (auto& [id, h] : _spawned) {
        ReplicatedObject* o = h.Get();
        if (!o) continue;
        const std::uint64_t due = o->DueComponents(now);
        if (!due) continue;
        // One delta for every observer, and one of its own for the owner when it holds owner-only
        // changes: those never reach another connection's bytes.
        payload.Reset();
        const bool forOthers = o->WriteDelta(payload, due, false);
        toOthers.netId = toOwner.netId = id;
        toOthers.payload.assign(payload.data(), payload.data() + payload.size());
        payload.Reset();
        const bool ownerDiffers = o->hasOwner() && o->HasOwnerOnlyChanges(due) && o->WriteDelta(payload, due, true);
        if (ownerDiffers) toOwner.payload.assign(payload.data(), payload.data() + payload.size());
        o->MarkSynced(due, now);
        // The host's own client shares the server's objects and needs no copy of the change.
        ForEachObserver(*o, [&](NetworkConnection& c) {
            if (c.sharesServerRuntime()) return;
            if (ownerDiffers && c.id() == o->ownerId())
                c.Send(toOwner);
            else if (forOthers)
                c.Send(toOthers);
        });
    }
    _poseTargets.clear();
    ForEachReady([&](NetworkConnection& c) {
        if (!c.sharesServerRuntime()) _poseTargets.push_back(&c);
    });
    _poses.Send(_poseTargets, now);
    for (auto& [id, c] : _connections) c->Flush();
    for (auto& l : _listeners) l.transport->Flush();
}

bool NetworkServer::Spawn(GameObject& object, NetworkConnection* owner) {
    if (!_active) {
        object.runtime().log().Warning("Spawn of {} refused: the server is not active", object.name());
        return false;
    }
    auto* o = object.GetComponent<ReplicatedObject>();
    if (!o) {
        _runtime->log().Error("Spawn of {} refused: it has no ReplicatedObject", object.name());
        return false;
    }
    if (o->_netId && o->_isServer) return true;
    if (!o->assetId() && !o->sceneId) {
        _runtime->log().Error("Spawn of {} refused: it is neither a networked template nor a scene object", object.name());
        return false;
    }
    o->_netId = _nextNetId++;
    o->_isServer = true;
    o->_server = this;
    o->_serverStopped = false;
    if (owner) {
        o->_hasOwner = true;
        o->_ownerId = owner->id();
        owner->owned().push_back(o->_netId);
    }
    _spawned[o->_netId] = o;
    for (NetworkedComponent* c : o->networkedComponents())
        if (auto* t = dynamic_cast<NetworkTransform*>(c)) _poses.Add(*t);
    o->Notify(&NetworkedComponent::OnStartServer, "OnStartServer");
    if (!object.isDestroyed())
        ForEachReady([&](NetworkConnection& c) {
            if (ShouldObserve(c, *o, false)) Enter(c, *o);
        });
    return true;
}

bool NetworkServer::AddPlayerForConnection(NetworkConnection& connection, GameObject& player) {
    auto* o = player.GetComponent<ReplicatedObject>();
    if (!o) {
        _runtime->log().Error("Player object {} has no ReplicatedObject", player.name());
        return false;
    }
    if (connection.identity()) {
        _runtime->log().Warning("Connection {} already has a player", connection.id());
        return false;
    }
    // Must come before Spawn, because SendSpawn compares identity() with the object to set
    // isLocalPlayer. It is taken back if Spawn refuses.
    connection.SetIdentity(o);
    if (!Spawn(player, &connection)) {
        connection.SetIdentity(nullptr);
        return false;
    }
    return true;
}

// Stops the server side at once, so hooks run and clients are told now. If ObjectDestroyed is
// called for the object later, StopObject finds _isServer false and returns. An object that was
// not spawned is simply destroyed.
void NetworkServer::Destroy(GameObject& object) {
    if (auto* o = object.GetComponent<ReplicatedObject>(); o && o->_isServer) StopObject(*o, true);
    qs::Destroy(&object);
}

void NetworkServer::SpawnSceneObjects(Scene& scene) {
    // Collects before spawning, because start hooks may add or destroy scene objects during the
    // walk. The handles give null for those that are gone.
    std::vector<Handle<ReplicatedObject>> found;
    for (const auto& obj : scene.objects())
        if (auto* o = obj->GetComponent<ReplicatedObject>(); o && o->sceneId && !o->_isServer) found.emplace_back(o);
    for (auto& h : found)
        if (ReplicatedObject* o = h.Get()) Spawn(o->gameObject());
}

// Gives null for an unknown id and also for an entry whose object no longer exists.
ReplicatedObject* NetworkServer::FindObject(NetId id) const {
    auto it = _spawned.find(id);
    return it == _spawned.end() ? nullptr : it->second.Get();
}

void NetworkServer::SetClientReady(NetworkConnection& connection) {
    if (connection.isReady()) return;
    connection.SetReady(true);
    for (auto& [id, h] : _spawned)
        if (ReplicatedObject* o = h.Get(); o && !o->gameObject().isDestroyed() && ShouldObserve(connection, *o, false))
            Enter(connection, *o);
    onReady(connection);
}

void NetworkServer::SendSpawn(NetworkConnection& to, ReplicatedObject& o) {
    SpawnMessage msg;
    msg.netId = o._netId;
    msg.isLocalPlayer = to.identity() == &o;
    msg.isOwner = o._hasOwner && o._ownerId == to.id();
    msg.sceneId = o.sceneId;
    msg.assetId = o.sceneId ? 0 : o.assetId();
    msg.name = o.gameObject().name();
    const Transform& t = o.transform();
    msg.position = t.position();
    msg.rotation = t.rotation();
    msg.scale = t.localScale();
    NetworkWriter w;
    o.WriteInitialState(w, msg.isOwner);
    msg.payload.assign(w.data(), w.data() + w.size());
    to.Send(msg);
}

void NetworkServer::StopObject(ReplicatedObject& o, bool tellClients) {
    if (o._serverStopped || !o._isServer) return;
    o._serverStopped = true;
    o.Notify(&NetworkedComponent::OnStopServer, "OnStopServer");
    const NetId id = o._netId;
    for (NetworkConnection* c : o._observers)
        if (tellClients && !c->isClosing()) c->Send(ObjectDestroyMessage{id});
    o._observers.clear();
    for (NetworkedComponent* c : o.networkedComponents())
        if (auto* t = dynamic_cast<NetworkTransform*>(c)) _poses.Remove(*t);
    if (o._hasOwner)
        if (NetworkConnection* owner = FindConnection(o._ownerId)) {
            std::erase(owner->owned(), id);
            if (owner->identity() == &o) owner->SetIdentity(nullptr);
        }
    _spawned.erase(id);
    o._isServer = false;
    o._server = nullptr;
}


// After Shutdown there is nothing to do, since it has already stopped the spawned objects itself.
void NetworkServer::ObjectDestroyed(ReplicatedObject& o) {
    if (_active) StopObject(o, true);
}

void NetworkServer::OnReady(NetworkConnection& from, ReadyMessage&) { SetClientReady(from); }

void NetworkServer::OnRemoteCall(NetworkConnection& from, RemoteCallMessage& m) {
    if (!from.sharesServerRuntime() && !from.budget().TakeCommand()) {
        _runtime->log().Warning("Remote call from connection {} dropped: more than {} a second", from.id(),
                                from.budget().commandLimit());
        ++counters.commandsDropped;
        return;
    }
    if (!DispatchRemoteCall(Side::Server, *_runtime, FindObject(m.netId), from, m, _resolver, limits)) ++counters.commandsDropped;
}

void NetworkServer::OnPoseAck(NetworkConnection& from, PoseAckMessage& m) { _poses.OnAck(from.id(), m); }

void NetworkServer::OnTransformUpdate(NetworkConnection& from, TransformUpdateMessage& m) {
    ReplicatedObject* o = FindObject(m.netId);
    auto* sync = o ? dynamic_cast<NetworkTransform*>(o->ComponentAt(m.componentIndex)) : nullptr;
    if (!sync) {
        _runtime->log().Warning("Transform update for unknown object {} from connection {} dropped", m.netId, from.id());
        ++counters.posesRefused;
        return;
    }
    if (!sync->ApplyFromClient(from, m)) ++counters.posesRefused;
}

bool CheckServerActive(Runtime& runtime, const char* signature) {
    if (NetworkServer::For(runtime).active()) return true;
    runtime.log().Warning(std::string("[Server] function '") + signature + "' called when server was not active");
    return false;
}

}  // namespace qs::net
