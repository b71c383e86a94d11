// The component that makes a game object networked: its net id (given by the server at spawn),
// how peers build it (the template's asset id, or a scene id for an object that is part of a
// scene), its owner connection, and which side it lives on. It collects the networked
// components of the object and its children, in a fixed order, and writes and reads their state.
#pragma once

#include "engine/component.h"
#include "net/net_types.h"
#include "net/network_reader.h"
#include "net/network_writer.h"

#include <cstdint>
#include <vector>

namespace qs::net {

class ClientEndpoint;
class NetworkConnection;
class NetworkedComponent;
class ServerEndpoint;

// Which connections get an object: its spawn with the full state when it comes into their view,
// its deltas and calls while it is there, and a destroy when it leaves. The owner always sees
// what it owns, and the host's own client sees everything (it shares the server's objects).
enum class ObserverRule : std::uint8_t {
    Always,     // every ready connection: players, the world object
    Distance,   // connections whose player is within `distance`; it leaves past `distance + hysteresis`
    OwnerOnly,  // the owning connection alone
};
struct ObserverSettings {
    ObserverRule rule = ObserverRule::Always;
    float distance = 0;    // metres from a connection's player within which it comes into view
    float hysteresis = 0;  // metres further it must go before it leaves again: no flicker at the edge
};

class ReplicatedObject : public Component {
public:
    std::uint64_t sceneId = 0;  // non-zero for an object built by a scene on every peer
    ObserverSettings observers;  // set before the object is spawned
    // The networked template the object was made from (0: none); see GameObject::assetId.
    std::uint32_t assetId() const;

    NetId netId() const { return _netId; }
    bool isServer() const { return _isServer; }
    bool isClient() const { return _isClient; }
    bool isLocalPlayer() const { return _isLocalPlayer; }
    // Client side: owned by this client. Server side: has an owner connection.
    bool isOwned() const { return _isServer ? _hasOwner : _isOwned; }
    bool hasOwner() const { return _hasOwner; }
    ConnectionId ownerId() const { return _ownerId; }
    NetworkConnection* connectionToClient() const;
    // The server that spawned this object here, and the client that spawned its copy here (both
    // on a host's own objects); null on a side where it is not spawned.
    ServerEndpoint* server() const { return _server; }
    ClientEndpoint* client() const { return _client; }

    const std::vector<NetworkedComponent*>& networkedComponents();
    NetworkedComponent* ComponentAt(std::uint8_t index);

    // Initial state of every networked component, as the owner's connection gets it (`toOwner`)
    // or another one, without the owner-only fields.
    void WriteInitialState(NetworkWriter& w, bool toOwner = true);
    // The components whose delta is due at `now` (a mask, bit i for component i).
    std::uint64_t DueComponents(double now);
    // The delta of the `due` components as the owner's connection gets it, or another one: only
    // the components with changes it may see, without owner-only fields. False when nothing of
    // it is for that connection. Nothing is marked synced.
    bool WriteDelta(NetworkWriter& w, std::uint64_t due, bool toOwner);
    // Whether the owner's delta of `due` differs from everyone else's.
    bool HasOwnerOnlyChanges(std::uint64_t due) const;
    void MarkSynced(std::uint64_t due, double now);
    // The whole delta due at `now` (as the owner gets it), then marked synced; false when nothing
    // was due.
    bool WriteDelta(NetworkWriter& w, double now);
    // Byte sizes of what the whole initial state and the whole delta due at `now` would write,
    // from a measuring pass of the same code; nothing is marked synced. Nothing due measures 0.
    std::size_t MeasureInitialState();
    std::size_t MeasureDelta(double now);
    // Reads a whole state payload; nothing is applied unless all of it is well formed. `asOwner`:
    // the payload was written for the owner (it holds the owner-only fields).
    bool ReadState(NetworkReader& r, bool initial, bool runHooks, bool asOwner = true);

    void OnDestroy() override;

private:
    friend class NetworkServer;
    friend class NetworkClient;

    void CollectComponents();
    std::uint64_t AllComponents() const;
    // Of `due`, those with changes a connection other than the owner's may see.
    std::uint64_t PublicChanges(std::uint64_t due) const;
    // The state of the components in `components`: for a delta their mask first, then a u32
    // length and the block of each, in order.
    template <class W>
    void WriteComponents(W& w, std::uint64_t components, bool initial, bool toOwner) const;
    // Runs a network entry point on every networked component, logging what escapes.
    void Notify(void (NetworkedComponent::*entry)(), const char* label);

    std::vector<NetworkedComponent*> _components;
    std::vector<NetworkConnection*> _observers;  // server: the connections holding a copy, by address
    ServerEndpoint* _server = nullptr;
    ClientEndpoint* _client = nullptr;
    bool _collected = false;
    NetId _netId = 0;
    ConnectionId _ownerId = 0;
    bool _hasOwner = false;
    bool _isServer = false;
    bool _isClient = false;
    bool _isLocalPlayer = false;
    bool _isOwned = false;
    bool _serverStopped = false;
};

}  // namespace qs::net
