// What a spawned object needs of the server or the client that spawned it. NetworkServer and
// NetworkClient implement these; a ReplicatedObject is handed the one(s) that spawned it, so an
// object and its networked components never look an endpoint up through the runtime, and the
// object code of this layer does not depend on the endpoints' own classes.
#pragma once

#include "net/net_types.h"

#include <functional>

namespace qs::net {

class NetworkConnection;
class ReplicatedObject;

class ServerEndpoint {
public:
    virtual NetworkConnection* FindConnection(ConnectionId id) = 0;
    // The ready connections that hold a copy of `object`: those its observer rule lets see it.
    virtual void ForEachObserver(const ReplicatedObject& object, const std::function<void(NetworkConnection&)>& visit) = 0;
    virtual bool Observes(const NetworkConnection& connection, const ReplicatedObject& object) const = 0;
    // The object was destroyed without the server's Destroy: tell its observers.
    virtual void ObjectDestroyed(ReplicatedObject& object) = 0;

protected:
    ~ServerEndpoint() = default;
};

class ClientEndpoint {
public:
    // The connection to the server while it is up (commands and owner poses go there), else null.
    virtual NetworkConnection* serverConnection() = 0;
    // An object spawned here was destroyed without the server's word.
    virtual void ObjectDestroyed(ReplicatedObject& object) = 0;

protected:
    ~ClientEndpoint() = default;
};

}  // namespace qs::net
