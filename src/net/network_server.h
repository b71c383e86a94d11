// The server side of the replication layer in one runtime: the transports it listens on (the
// real one, plus the in-process one of the host's own client), the connections of its clients,
// the message handlers, the spawned networked objects, and the per-frame receive and send stages.
// Who receives which object is in network_server_views.cpp, the poses in pose_sender.h.
#pragma once

#include "engine/event.h"
#include "engine/runtime.h"
#include "net/connection_limits.h"
#include "net/endpoints.h"
#include "net/message_handlers.h"
#include "net/network_connection.h"
#include "net/pose_sender.h"
#include "net/server_counters.h"
#include "net/transport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::net {

class ReplicatedObject;
struct RemoteCallMessage;
struct HelloMessage;
struct PoseAckMessage;
struct ReadyMessage;
struct TransformUpdateMessage;

class NetworkServer final : public ServerEndpoint {
public:
    static NetworkServer& For(Runtime& runtime) { return runtime.Static<NetworkServer>(); }
    NetworkServer() = default;
    ~NetworkServer();
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;

    // Starts listening on `port` (0: ephemeral) through a transport of `provider`.
    bool Listen(Runtime& runtime, TransportProvider& provider, std::uint16_t port, std::string& error);
    // Stops every object's server side, closes every connection and the transports.
    void Shutdown();
    bool active() const { return _active; }
    std::uint16_t port() const { return _listeners.empty() ? 0 : _listeners.front().transport->port(); }
    ReaderLimits limits;  // caps on strings and blocks in what clients send
    ConnectionLimits connectionLimits;  // admission, authentication time, rates
    ServerCounters counters;            // refusals and closes since the server started
    PoseRateSettings& poseRates() { return _poses.rate; }
    // Seconds between two looks at who sees the distance-ruled objects; a new object's view is
    // decided at its spawn, and the hysteresis covers what a player walks in the meantime.
    double viewUpdateInterval = 0.1;

    template <NetworkMessage M>
    void RegisterHandler(std::function<void(NetworkConnection&, M&)> handler, bool requireAuthentication = true) {
        _handlers.Register<M>(std::move(handler), requireAuthentication);
    }
    template <NetworkMessage M>
    void UnregisterHandler() {
        _handlers.Unregister<M>();
    }
    const MessageHandlers& handlers() const { return _handlers; }

    // Connections.
    NetworkConnection* FindConnection(ConnectionId id) override;
    // The connection of the host's own client, or null.
    NetworkConnection* localConnection();
    std::size_t connectionCount() const { return _connections.size(); }
    template <class F>
    void ForEachConnection(F&& f) {
        for (auto& [id, c] : _connections) f(*c);
    }
    template <class F>
    void ForEachReady(F&& f) {
        for (auto& [id, c] : _connections)
            if (c->isReady() && !c->isClosing()) f(*c);
    }
    template <NetworkMessage M>
    void SendToReady(const M& message, Channel channel = Channel::Reliable) {
        ForEachReady([&](NetworkConnection& c) { c.Send(message, channel); });
    }
    // Listens on an in-process transport for a host's own client and returns the client's end
    // of it; null when the server is not running or already has its own client.
    std::unique_ptr<ClientTransport> AttachLocalClient();

    // Objects. Spawn gives the object a net id, runs its server start and sends it to every
    // ready client; `owner` may send its commands.
    bool Spawn(GameObject& object, NetworkConnection* owner = nullptr);
    bool AddPlayerForConnection(NetworkConnection& connection, GameObject& player);
    // Removes the object on every client and here (at the end of the frame).
    void Destroy(GameObject& object);
    // Spawns the networked objects that `scene` built (those with a scene id).
    void SpawnSceneObjects(Scene& scene);
    ReplicatedObject* FindObject(NetId id) const;
    std::size_t spawnedCount() const { return _spawned.size(); }
    // Marks a client ready and sends it every spawned object with its current state.
    void SetClientReady(NetworkConnection& connection);

    // Transport-level connect (before authentication), disconnect, and readiness.
    Event<NetworkConnection&> onConnected;
    Event<NetworkConnection&> onDisconnected;
    Event<NetworkConnection&> onReady;

    // ServerEndpoint: what a spawned object asks of its server.
    void ForEachObserver(const ReplicatedObject& object, const std::function<void(NetworkConnection&)>& visit) override;
    bool Observes(const NetworkConnection& connection, const ReplicatedObject& object) const override;
    void ObjectDestroyed(ReplicatedObject& object) override;
    // Bytes handed to connections so far.
    std::uint64_t bytesSent() const;

private:
    struct Listener {
        std::unique_ptr<ServerTransport> transport;
        PeerRuntime peer = PeerRuntime::Separate;  // of every connection it accepts
    };
    struct ReceivedEvent {
        ServerTransport* from;
        TransportEvent event;
    };

    void Receive();
    void Send();
    void HandleEvent(ReceivedEvent& received);
    Listener* FindListener(const ServerTransport* transport);
    void AddConnection(ServerTransport* from, PeerRuntime peer, ConnectionId id);
    bool Admit(NetworkConnection& newcomer);
    void ReceiveData(NetworkConnection& from, TransportEvent& event);
    void SweepConnections();
    void RemoveConnection(ConnectionId id);
    void SendSpawn(NetworkConnection& to, ReplicatedObject& object);
    // Whether `connection` should hold a copy of `object` by its observer rule; `observes`: it
    // holds one now (the way out of a distance view is wider than the way in).
    bool ShouldObserve(const NetworkConnection& connection, const ReplicatedObject& object, bool observes) const;
    void Enter(NetworkConnection& connection, ReplicatedObject& object);
    void Leave(NetworkConnection& connection, ReplicatedObject& object);
    // Brings every distance- and owner-ruled object's observers up to date.
    void UpdateObservers();
    void StopObject(ReplicatedObject& object, bool tellClients);
    void OnReady(NetworkConnection& from, ReadyMessage& message);
    void OnRemoteCall(NetworkConnection& from, RemoteCallMessage& message);
    void OnTransformUpdate(NetworkConnection& from, TransformUpdateMessage& message);
    void OnPoseAck(NetworkConnection& from, PoseAckMessage& message);
    void OnHello(NetworkConnection& from, HelloMessage& message);

    Runtime* _runtime = nullptr;
    // Polled in this order, the real transport first. Connection ids are unique across them: the
    // in-process transport reports LOCAL_CONNECTION, which real transports never use.
    std::vector<Listener> _listeners;
    std::map<ConnectionId, std::unique_ptr<NetworkConnection>> _connections;
    std::map<NetId, Handle<ReplicatedObject>> _spawned;
    MessageHandlers _handlers;
    NetworkReader::Resolver _resolver;
    PoseSender _poses;
    std::string _version;       // this build's, for the hello
    std::uint64_t _fingerprint = 0;
    double _lastViewUpdate = -1e9;
    std::vector<NetworkConnection*> _poseTargets;  // scratch: this frame's remote ready connections
    std::vector<ReceivedEvent> _received;
    std::vector<TransportEvent> _polled;
    LogSource _admissionLog{"new connections"};
    std::uint64_t _closedBytes = 0;
    Runtime::HookId _receiveHook = 0, _sendHook = 0;
    NetId _nextNetId = 1;
    bool _active = false;
    bool _inReceive = false;  // handlers are running: a shutdown waits until they are done
    bool _shutdownPending = false;
};

}  // namespace qs::net
