// The client side of the replication layer in one runtime: one connection to a server over a
// transport (on a host, the in-process one), the client's message handlers, the objects spawned
// here, the online-scene handshake (load the scene the server names, then say ready), and the
// per-frame receive and send stages.
#pragma once

#include "engine/event.h"
#include "engine/runtime.h"
#include "net/endpoints.h"
#include "net/message_handlers.h"
#include "net/network_connection.h"
#include "net/pose_receiver.h"
#include "net/transport.h"

#include <map>
#include <memory>
#include <string>

namespace qs::net {

class ReplicatedObject;
struct HelloMessage;
struct SceneMessage;
struct SpawnMessage;
struct ObjectDestroyMessage;
struct EntityStateMessage;
struct PoseBatchMessage;
struct RemoteCallMessage;
struct TransformUpdateMessage;

class NetworkClient final : public ClientEndpoint {
public:
    static NetworkClient& For(Runtime& runtime) { return runtime.Static<NetworkClient>(); }
    NetworkClient() = default;
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // Starts connecting to `host`:`port`; onConnected or onDisconnected tells how it went.
    bool Connect(Runtime& runtime, TransportProvider& provider, const std::string& host, std::uint16_t port,
                 std::string& error);
    // A host's own client, over the in-process transport the server of the same runtime made.
    bool ConnectLocal(Runtime& runtime, std::unique_ptr<ClientTransport> transport);
    // Leaves: every object's client side stops, the connection closes. onDisconnected follows.
    void Disconnect();

    bool active() const { return _active; }
    bool isConnected() const { return _connected; }
    // Why the server closed the last connection, as it said (Unspecified when it said nothing, or
    // this end left); kept after the client stopped, until the next connection starts.
    CloseReason lastCloseReason() const { return _closeReason; }
    // A host's own client: it uses the server's objects and scene instead of building copies.
    bool sharesServerRuntime() const { return _connection && _connection->sharesServerRuntime(); }
    bool ready() const { return _ready; }
    NetworkConnection* connection() { return _connection.get(); }
    ReaderLimits limits;  // caps on strings and blocks in what the server sends

    template <NetworkMessage M>
    void RegisterHandler(std::function<void(NetworkConnection&, M&)> handler, bool requireAuthentication = true) {
        _handlers.Register<M>(std::move(handler), requireAuthentication);
    }
    template <NetworkMessage M>
    void UnregisterHandler() {
        _handlers.Unregister<M>();
    }
    const MessageHandlers& handlers() const { return _handlers; }
    template <NetworkMessage M>
    void Send(const M& message, Channel channel = Channel::Reliable) {
        if (_connection) _connection->Send(message, channel);
    }

    ReplicatedObject* FindObject(NetId id) const;
    ReplicatedObject* localPlayer() const;
    std::size_t spawnedCount() const { return _spawned.size(); }
    // Tells the server this client has the online scene and wants the world.
    void Ready();

    Event<NetworkConnection&> onConnected;  // once the server's hello matched, before authentication
    Event<> onDisconnected;
    Event<ReplicatedObject&> onSpawned;
    Event<ReplicatedObject&> onUnspawned;

    // ClientEndpoint: what an object spawned here asks of its client.
    NetworkConnection* serverConnection() override { return _connected ? _connection.get() : nullptr; }
    void ObjectDestroyed(ReplicatedObject& object) override;

private:
    // Starts the client on a transport that has begun to connect.
    void Open(Runtime& runtime, std::unique_ptr<ClientTransport> transport, std::string address, PeerRuntime peer);
    void Receive();
    void SendStage();
    void HandleEvent(TransportEvent& event);
    void Cleanup();
    void PrepareSceneObjects(Scene& scene);
    void OnHello(HelloMessage& m);
    void OnScene(SceneMessage& m);
    void OnSpawn(SpawnMessage& m);
    ReplicatedObject* MakeCopy(SpawnMessage& m);
    void OnObjectDestroy(ObjectDestroyMessage& m);
    void OnEntityState(EntityStateMessage& m);
    void OnRemoteCall(RemoteCallMessage& m);
    void OnTransformUpdate(TransformUpdateMessage& m);
    void OnPoseBatch(PoseBatchMessage& m);
    void StopClientSide(ReplicatedObject& o);

    Runtime* _runtime = nullptr;
    std::unique_ptr<ClientTransport> _transport;
    std::unique_ptr<NetworkConnection> _connection;
    std::map<NetId, Handle<ReplicatedObject>> _spawned;
    std::map<std::uint64_t, Handle<ReplicatedObject>> _sceneObjects;  // waiting for their spawn
    Handle<ReplicatedObject> _localPlayer;
    MessageHandlers _handlers;
    NetworkReader::Resolver _resolver;
    PoseReceiver _poses;
    std::string _version;       // this build's, for the hello
    std::uint64_t _fingerprint = 0;
    static constexpr double REFUSED_LEAVE_DELAY = 2;  // seconds a refused client waits for the server to close
    static constexpr double HELLO_TIMEOUT = 5;  // seconds a server has, once connected, to say hello
    double _leaveAt = 0;   // real time at which this client leaves a server of another build (0: not planned)
    double _helloDue = 0;  // real time by which the server's hello must have come (0: not waiting)
    std::vector<TransportEvent> _events;
    CloseReason _closeReason = CloseReason::Unspecified;
    std::string _pendingScene;
    SubscriptionId _sceneLoadedSub = 0;
    Runtime::HookId _receiveHook = 0, _sendHook = 0;
    bool _active = false;
    bool _connected = false;
    bool _ready = false;
    bool _inReceive = false;      // handlers are running: leaving waits until they are done
    bool _cleanupPending = false;
};

}  // namespace qs::net
