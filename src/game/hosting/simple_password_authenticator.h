// The password check of the network manager: the client presents its `password`, the server
// compares it with its own (exactly, in constant time) and accepts, or answers "Invalid
// Credentials" and closes the connection one second later. Each connection gets one attempt.
#pragma once

#include "engine/event.h"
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
    void OnServerAuthenticate(net::NetworkConnection& connection) override;
    void OnAuthRequestMessage(net::NetworkConnection& connection, AuthRequestMessage& message);
    void OnStartClient() override;
    void OnStopClient() override;
    void OnClientAuthenticate(net::NetworkConnection& connection) override;
    void OnAuthResponseMessage(net::NetworkConnection& connection, AuthResponseMessage& message);

    // Client: the server's answer arrived (for the headless client's report).
    Event<const AuthResponseMessage&> answerReceived;

    // Equal strings, in time that does not depend on where they differ.
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);

private:
    Routine RejectLater(net::ConnectionId connection);
    void ShowStatus(const std::string& text);
    std::set<net::ConnectionId> _answered;
};

}  // namespace qs::game
