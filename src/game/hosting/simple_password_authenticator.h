// The password check of the network manager: the client presents its `password`, the server
// compares it with its own (exactly, in constant time) and accepts, or answers "Invalid
// Credentials" and closes the connection one second later. Each connection gets one attempt.
#pragma once

#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "game/hosting/auth_request_message.h"
#include "game/hosting/auth_response_message.h"
#include "net/network_authenticator.h"

#include <set>
#include <string>
#include <string_view>

namespace qs::game {

class SimplePasswordAuthenticator : public net::NetworkAuthenticator {
public:
    static constexpr float REJECT_DELAY = 1.0f;  // seconds of game time between the answer and closing

    std::string password;  // required (server) or presented (client); never logged

    void OnStartServer() override;
    void OnStopServer() override;
    void OnServerAuthenticate(net::NetworkConnection& connection) override;
    void OnAuthRequestMessage(net::NetworkConnection& connection, AuthRequestMessage& message);
    void OnStartClient() override;
    void OnStopClient() override;
    void OnClientAuthenticate(net::NetworkConnection& connection) override;
    void OnAuthResponseMessage(net::NetworkConnection& connection, AuthResponseMessage& message);

    // Client: the server's answer arrived (for the headless client's report).
    Event<const AuthResponseMessage&> answerReceived;
    // Client: the server refused this client's password since the client last started.
    bool refused() const { return _refused; }

    // Equal strings, in time that does not depend on where they differ.
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);

private:
    // Holds the connection, not its id: ids start again at 1 when the server restarts, and a
    // rejection still pending then must not close whoever has that id now.
    Routine RejectLater(Handle<net::NetworkConnection> connection);
    void ShowStatus(const std::string& text);
    void StopListeningForLeavers();
    std::set<net::ConnectionId> _answered;  // of connections still open
    SubscriptionId _leaverSub = 0;
    bool _refused = false;
};

}  // namespace qs::game
