#include "net/network_client.h"

#include "engine/game_object.h"
#include "net/core_messages.h"
#include "net/network_protocol.h"
#include "net/network_server.h"
#include "net/network_transform.h"
#include "net/remote_call_dispatch.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"

#include <cmath>

namespace qs::net {

// The connection's sink calls into the transport, so the connection goes first.
NetworkClient::~NetworkClient() {
    _connection.reset();
    _transport.reset();
}

void NetworkClient::Open(Runtime& runtime, std::unique_ptr<ClientTransport> transport, std::string address,
                         PeerRuntime peer) {
    _runtime = &runtime;
    _transport = std::move(transport);
    _active = true;
    _connected = false;
    _ready = false;
    _closeReason = CloseReason::Unspecified;
    _leaveAt = 0;
    _helloDue = 0;
    ConnectionSink sink;
    sink.send = [this](Channel ch, std::span<const std::uint8_t> p) {
        if (_transport) _transport->Send(ch, p);
    };
    sink.close = [this](CloseReason) {
        if (_transport) _transport->Disconnect();
    };
    _connection = std::make_unique<NetworkConnection>(0, std::move(address), std::move(sink), peer);
    _resolver = [this](NetId id) { return FindObject(id); };
    if (peer == PeerRuntime::Separate) {
        const NetworkProtocol& protocol = NetworkProtocol::Of(runtime);
        _version = protocol.version;
        _fingerprint = protocol.Fingerprint(runtime);
    }
    RegisterHandler<HelloMessage>([this](NetworkConnection&, HelloMessage& m) { OnHello(m); }, false);
    RegisterHandler<SceneMessage>([this](NetworkConnection&, SceneMessage& m) { OnScene(m); });
    RegisterHandler<SpawnMessage>([this](NetworkConnection&, SpawnMessage& m) { OnSpawn(m); });
    RegisterHandler<ObjectDestroyMessage>([this](NetworkConnection&, ObjectDestroyMessage& m) { OnObjectDestroy(m); });
    RegisterHandler<EntityStateMessage>([this](NetworkConnection&, EntityStateMessage& m) { OnEntityState(m); });
    RegisterHandler<RemoteCallMessage>([this](NetworkConnection&, RemoteCallMessage& m) { OnRemoteCall(m); });
    RegisterHandler<TransformUpdateMessage>([this](NetworkConnection&, TransformUpdateMessage& m) { OnTransformUpdate(m); });
    RegisterHandler<PoseBatchMessage>([this](NetworkConnection&, PoseBatchMessage& m) { OnPoseBatch(m); });
    _receiveHook = runtime.AddHook(FrameStage::NetworkReceive, [this] { Receive(); });
    _sendHook = runtime.AddHook(FrameStage::NetworkSend, [this] { SendStage(); });
    _sceneLoadedSub = runtime.scenes().sceneLoaded.Subscribe([this](Scene& scene) {
        if (!_active || _pendingScene.empty() || scene.name() != _pendingScene) return;
        _pendingScene.clear();
        PrepareSceneObjects(scene);
        Ready();
    });
}

bool NetworkClient::Connect(Runtime& runtime, TransportProvider& provider, const std::string& host, std::uint16_t port,
                            std::string& error) {
    if (_active) {
        error = "the client is already running";
        return false;
    }
    auto transport = provider.MakeClient();
    // A transport that refuses leaves the client inactive, as Open has not run yet. Success only
    // means that connecting has begun.
    if (!transport->Connect(host, port, error)) return false;
    Open(runtime, std::move(transport), host + ":" + std::to_string(port), PeerRuntime::Separate);
    runtime.log().Info("Connecting to {}:{}", host, port);
    return true;
}

bool NetworkClient::ConnectLocal(Runtime& runtime, std::unique_ptr<ClientTransport> transport) {
    if (_active || !transport) return false;
    std::string error;  // only a link that has been used already refuses, and the caller says so
    if (!transport->Connect("local", 0, error)) return false;
    Open(runtime, std::move(transport), "local", PeerRuntime::SharedWithServer);
    return true;
}

void NetworkClient::Disconnect() {
    if (!_active) return;
    if (_connection) _connection->Disconnect();
    // Cleanup destroys the connection and the handler table, which a running handler still uses,
    // so Receive does it after its loop.
    if (_inReceive) {
        _cleanupPending = true;
        return;
    }
    Cleanup();
}

void NetworkClient::Cleanup() {
    if (!_active) return;
    _active = false;
    _cleanupPending = false;
    _connected = false;
    _ready = false;
    const bool copies = !sharesServerRuntime();
    auto spawned = _spawned;
    for (auto& [id, h] : spawned)
        if (ReplicatedObject* o = h.Get()) {
            StopClientSide(*o);
            // A host's objects belong to its server; a client's own copies go.
            if (copies) qs::Destroy(&o->gameObject());
        }
    _spawned.clear();
    _sceneObjects.clear();
    _poses.Clear();
    _localPlayer.Reset();
    _pendingScene.clear();
    _runtime->RemoveHook(_receiveHook);
    _runtime->RemoveHook(_sendHook);
    _runtime->scenes().sceneLoaded.Unsubscribe(_sceneLoadedSub);
    _handlers.Clear();
    if (_transport) _transport->Flush();
    _transport.reset();  // a transport that goes tells its peer at once
    _connection.reset();
    _runtime->log().Info("Client stopped");
    onDisconnected();
}

void NetworkClient::Receive() {
    _events.clear();
    if (_transport) _transport->Poll(_events);
    _inReceive = true;
    // Leaving ends the batch: of Data, Disconnected, Data, the third event is not handled.
    for (std::size_t i = 0; i < _events.size() && _active && !_cleanupPending; ++i) HandleEvent(_events[i]);
    _inReceive = false;
    if (_cleanupPending) Cleanup();
}

void NetworkClient::HandleEvent(TransportEvent& e) {
    switch (e.type) {
    case TransportEvent::Type::Connected:
        _connected = true;
        _runtime->log().Info("Connected to server {}", _connection->address());
        // The host's own client is the server's very build; any other waits for the server's hello.
        if (_connection->sharesServerRuntime()) {
            _connection->SetHelloAccepted(true);
            onConnected(*_connection);
        } else {
            _helloDue = _runtime->clock().realtimeSinceStartup() + HELLO_TIMEOUT;
        }
        break;
    case TransportEvent::Type::Data:
        if (_connection && !_connection->isClosing())
            _handlers.Dispatch(*_connection, e.data, _runtime->log(), &_resolver, limits);
        break;
    case TransportEvent::Type::Disconnected:
        // A hello of another build already told why; the close that follows may say nothing.
        if (_closeReason != CloseReason::ProtocolMismatch) _closeReason = e.closeReason;
        if (_connected && e.closeReason == CloseReason::Unspecified)
            _runtime->log().Info("Disconnected from server");
        else if (_connected)
            _runtime->log().Warning("Disconnected from server: {}", CloseReasonText(e.closeReason));
        else if (e.reason.empty()) _runtime->log().Warning("Could not connect to server {}", _connection->address());
        else _runtime->log().Warning("Could not connect to server {}: {}", _connection->address(), e.reason);
        _cleanupPending = true;
        break;
    }
}

void NetworkClient::SendStage() {
    const double now = _runtime->clock().realtimeSinceStartup();
    if (_helloDue > 0 && now >= _helloDue && _connection && !_connection->helloAccepted()) {
        // A server of a build from before the protocol check says none.
        _runtime->log().Warning("Not joining {}: the server said no hello within {:g} s, so it is of another build",
                                _connection->address(), HELLO_TIMEOUT);
        _helloDue = 0;
        _closeReason = CloseReason::ProtocolMismatch;
        Disconnect();
        return;
    }
    if (_leaveAt > 0 && now >= _leaveAt) {
        Disconnect();
        return;
    }
    if (auto ack = _poses.TakeAck(); ack && _connection) _connection->Send(*ack, Channel::Unreliable);
    if (_connection) _connection->Flush();
    if (_transport) _transport->Flush();
}

void NetworkClient::Ready() {
    // A second call in the same session sends nothing.
    if (!_active || _ready || !_connection) return;
    _ready = true;
    _connection->Send(ReadyMessage{});
}

// Answers null for an unknown id and for an entry whose object is gone, so callers must test the
// result.
ReplicatedObject* NetworkClient::FindObject(NetId id) const {
    auto it = _spawned.find(id);
    return it == _spawned.end() ? nullptr : it->second.Get();
}

ReplicatedObject* NetworkClient::localPlayer() const { return _localPlayer.Get(); }

void NetworkClient::PrepareSceneObjects(Scene& scene) {
    if (sharesServerRuntime()) return;
    // Objects of the scene wait, inactive, until the server spawns its copy of them.
    for (const auto& obj : scene.objects())
        if (auto* o = obj->GetComponent<ReplicatedObject>(); o && o->sceneId && !o->_isClient) {
            _sceneObjects[o->sceneId] = o;
            obj->SetActive(false);
        }
}

void NetworkClient::OnHello(HelloMessage& m) {
    if (_connection->helloAccepted()) return;
    // Answered in any case, so that a server of another build can say whom it refused.
    _connection->Send(HelloMessage{_version, _fingerprint});
    if (m.fingerprint != _fingerprint) {
        _runtime->log().Warning("Not joining {}: the server speaks {}, this client {}", _connection->address(),
                                NetworkProtocol::Name(m.version, m.fingerprint), NetworkProtocol::Name(_version, _fingerprint));
        // The server closes the connection once it has read that hello; leaving at once could take
        // the hello with it. A server that does not close is left after a while all the same.
        _leaveAt = _runtime->clock().realtimeSinceStartup() + REFUSED_LEAVE_DELAY;
        _helloDue = 0;
        _closeReason = CloseReason::ProtocolMismatch;
        return;
    }
    _connection->SetHelloAccepted(true);
    _helloDue = 0;
    onConnected(*_connection);
}

void NetworkClient::OnScene(SceneMessage& m) {
    SceneManager& scenes = _runtime->scenes();
    // A host's own client is in the server's scene already.
    if (sharesServerRuntime() || (scenes.ActiveName() == m.sceneName && !scenes.IsLoadPending())) {
        PrepareSceneObjects(scenes.Active());
        Ready();
        return;
    }
    // Set before the load starts, so the sceneLoaded subscriber knows the name even if loading
    // ends within the call.
    _pendingScene = m.sceneName;
    scenes.LoadScene(m.sceneName);
}

void NetworkClient::OnSpawn(SpawnMessage& m) {
    // A host's own client takes the server's object itself; any other client builds its copy.
    ReplicatedObject* o = sharesServerRuntime() ? NetworkServer::For(*_runtime).FindObject(m.netId) : MakeCopy(m);
    if (!o) return;
    const bool fresh = !o->_isClient;
    o->_isClient = true;
    o->_client = this;
    o->_isLocalPlayer = m.isLocalPlayer;
    o->_isOwned = m.isOwner;
    _spawned[m.netId] = o;
    if (!fresh) return;
    o->Notify(&NetworkedComponent::OnStartClient, "OnStartClient");
    if (m.isLocalPlayer) {
        _localPlayer = o;
        o->Notify(&NetworkedComponent::OnStartLocalPlayer, "OnStartLocalPlayer");
    }
    onSpawned(*o);
}

ReplicatedObject* NetworkClient::MakeCopy(SpawnMessage& m) {
    Log& log = _runtime->log();
    ReplicatedObject* o = nullptr;
    if (auto existing = FindObject(m.netId)) {
        o = existing;
    } else if (m.sceneId) {
        auto it = _sceneObjects.find(m.sceneId);
        o = it == _sceneObjects.end() ? nullptr : it->second.Get();
        if (!o) {
            log.Warning("Spawn of scene object {:#x} that this scene lacks: dropped", m.sceneId);
            return nullptr;
        }
        _sceneObjects.erase(it);
        o->gameObject().SetActive(true);
    } else {
        const std::string name = _runtime->templates().NameOf(m.assetId);
        if (name.empty()) {
            log.Warning("Spawn of unknown asset id {} dropped", m.assetId);
            return nullptr;
        }
        GameObject* go = _runtime->templates().Instantiate(name, _runtime->scenes().Active(), m.position, m.rotation);
        if (!go) return nullptr;
        o = go->GetComponent<ReplicatedObject>();
        if (!o) {
            log.Error("Template {} has no ReplicatedObject; spawn dropped", name);
            qs::Destroy(go);
            return nullptr;
        }
    }
    auto finite = [](const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (finite(m.position)) o->transform().SetPosition(m.position);
    if (std::isfinite(m.rotation.w) && finite({m.rotation.x, m.rotation.y, m.rotation.z}) && glm::length(m.rotation) > 0)
        o->transform().SetRotation(m.rotation);
    if (finite(m.scale)) o->transform().SetLocalScale(m.scale);
    NetworkReader r(m.payload, limits);
    r.SetResolver(&_resolver);
    if (!o->ReadState(r, true, false, m.isOwner)) {
        log.Warning("Malformed initial state of object {} dropped: {}", m.netId, r.error());
        if (!FindObject(m.netId) && !m.sceneId) qs::Destroy(&o->gameObject());
        return nullptr;
    }
    // Before any client start runs: a copy may act on the name the server gave its object.
    o->gameObject().SetName(m.name);
    o->_netId = m.netId;
    return o;
}

void NetworkClient::StopClientSide(ReplicatedObject& o) {
    if (!o._isClient) return;
    o.Notify(&NetworkedComponent::OnStopClient, "OnStopClient");
    o._isClient = false;
    o._client = nullptr;
    onUnspawned(o);
}

void NetworkClient::OnObjectDestroy(ObjectDestroyMessage& m) {
    ReplicatedObject* o = FindObject(m.netId);
    if (o && o->sceneId && !sharesServerRuntime()) {
        // The scene built it and takes it away with itself: what refers to it (the world, say)
        // would be left pointing at nothing on a server's word.
        _runtime->log().Warning("Removal of scene object {} dropped: it goes with its scene", m.netId);
        return;
    }
    _spawned.erase(m.netId);
    _poses.Forget(m.netId);
    if (!o) return;
    StopClientSide(*o);
    if (!sharesServerRuntime()) qs::Destroy(&o->gameObject());
}

void NetworkClient::ObjectDestroyed(ReplicatedObject& o) {
    if (!_active) return;
    StopClientSide(o);
    _spawned.erase(o._netId);
}

void NetworkClient::OnEntityState(EntityStateMessage& m) {
    // The server's own objects need no copy of their change.
    if (sharesServerRuntime()) return;
    ReplicatedObject* o = FindObject(m.netId);
    if (!o) {
        _runtime->log().Warning("State of unknown object {} dropped", m.netId);
        return;
    }
    NetworkReader r(m.payload, limits);
    r.SetResolver(&_resolver);
    if (!o->ReadState(r, false, true, o->_isOwned))
        _runtime->log().Warning("Malformed state of object {} dropped: {}", m.netId, r.error());
}

void NetworkClient::OnRemoteCall(RemoteCallMessage& m) {
    DispatchRemoteCall(Side::Client, *_runtime, FindObject(m.netId), *_connection, m, _resolver, limits);
}

void NetworkClient::OnPoseBatch(PoseBatchMessage& m) {
    // A host's own client shares the server's transforms.
    if (sharesServerRuntime()) return;
    const char* error = nullptr;
    if (!_poses.OnBatch(m, _resolver, error))
        _runtime->log().Warning("Malformed pose batch {} from the server: the rest of it is dropped: {}", m.sequence, error);
}

void NetworkClient::OnTransformUpdate(TransformUpdateMessage& m) {
    ReplicatedObject* o = FindObject(m.netId);
    // Updates meant for the unreliable channel can arrive before the spawn or after the destroy,
    // so a missing object or component is ignored without a log line. The cast also rejects an
    // index that names another kind of component.
    auto* sync = o ? dynamic_cast<NetworkTransform*>(o->ComponentAt(m.componentIndex)) : nullptr;
    if (sync) sync->ApplyFromServer(m);
}

}  // namespace qs::net
