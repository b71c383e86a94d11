// The authenticator hook of the network manager: it runs on every new connection before the
// connection may send game messages. Subclasses register their own messages on start and end
// each attempt with an accept or a reject on either side.
#pragma once

#include "engine/component.h"
#include "engine/event.h"

namespace qs::net {

class NetworkConnection;

class NetworkAuthenticator : public Component {
public:
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    // A client connected to the server: start checking it.
    virtual void OnServerAuthenticate(NetworkConnection& connection) = 0;
    // This client connected to its server: present credentials.
    virtual void OnClientAuthenticate(NetworkConnection& connection) = 0;

    // Outcomes. Server accept: the connection is authenticated and the game goes on. Server
    // reject: the connection is closed. Client accept: the client proceeds to the game. Client
    // reject: the client disconnects.
    void ServerAccept(NetworkConnection& connection);
    void ServerReject(NetworkConnection& connection);
    void ClientAccept(NetworkConnection& connection);
    void ClientReject(NetworkConnection& connection);

    Event<NetworkConnection&> onServerAuthenticated;
    Event<NetworkConnection&> onClientAuthenticated;
};

}  // namespace qs::net
