#include "net/network_authenticator.h"

#include "engine/runtime.h"
#include "net/network_client.h"
#include "net/network_connection.h"

namespace qs::net {

void NetworkAuthenticator::ServerAccept(NetworkConnection& connection) {
    // A check may finish after the connection began to close; it then accepts nothing.
    if (connection.isClosing()) return;
    connection.SetAuthenticated(true);
    onServerAuthenticated(connection);
}

void NetworkAuthenticator::ServerReject(NetworkConnection& connection) {
    connection.SetAuthenticated(false);
    runtime().log().Info("Connection {} rejected by the authenticator", connection.id());
    connection.Disconnect(CloseReason::Refused);
}

void NetworkAuthenticator::ClientAccept(NetworkConnection& connection) {
    connection.SetAuthenticated(true);
    onClientAuthenticated(connection);
}

void NetworkAuthenticator::ClientReject(NetworkConnection& connection) {
    connection.SetAuthenticated(false);
    runtime().log().Info("Authentication refused by the server");
    // Leaves through the client, which also cleans up its objects and hooks.
    NetworkClient::For(runtime()).Disconnect();
}

}  // namespace qs::net
