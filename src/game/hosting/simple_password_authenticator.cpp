#include "game/hosting/simple_password_authenticator.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "net/network_client.h"
#include "net/network_server.h"

namespace qs::game {

bool SimplePasswordAuthenticator::ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Walk the longer one whole, so the time tells neither the length nor the first difference.
    const std::size_t n = std::max(a.size(), b.size());
    // The length difference must be recorded here: the shorter string is padded with zeros below,
    // so a string and the same string with a trailing zero byte would otherwise compare equal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // OR keeps every differing bit: 'a' ^ 'c' gives 2, and later equal bytes cannot clear it.
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

void SimplePasswordAuthenticator::OnStartServer() {
    _answered.clear();
    Handle<SimplePasswordAuthenticator> self(this);
    net::NetworkServer& server = net::NetworkServer::For(runtime());
    server.RegisterHandler<AuthRequestMessage>(
        [self](net::NetworkConnection& c, AuthRequestMessage& m) {
            if (auto* a = self.Get()) a->OnAuthRequestMessage(c, m);
        },
        false);
    // Dropping an earlier subscription first keeps a repeated start from leaving two listeners.
    StopListeningForLeavers();
    _leaverSub = server.onDisconnected.Subscribe([self](net::NetworkConnection& c) {
        if (auto* a = self.Get()) a->_answered.erase(c.id());
    });
}

void SimplePasswordAuthenticator::OnStopServer() {
    StopListeningForLeavers();
    _answered.clear();
}

void SimplePasswordAuthenticator::StopListeningForLeavers() {
    // An id of 0 means not subscribed, so calling this twice is harmless.
    if (_leaverSub) net::NetworkServer::For(runtime()).onDisconnected.Unsubscribe(_leaverSub);
    _leaverSub = 0;
}

void SimplePasswordAuthenticator::OnServerAuthenticate(net::NetworkConnection&) {
    // The client speaks first.
}

// The insert both tests and records the attempt, since it reports false for an id already present.
void SimplePasswordAuthenticator::OnAuthRequestMessage(net::NetworkConnection& connection, AuthRequestMessage& message) {
    // One answer per connection: a refused client may not try again while it waits to be closed.
    if (connection.isAuthenticated() || !_answered.insert(connection.id()).second) {
        runtime().log().Warning("Authentication request from connection {} ignored: it has had its answer", connection.id());
        return;
    }
    if (ConstantTimeEquals(message.authPassword, password)) {
        connection.Send(AuthResponseMessage{AuthResponseMessage::ACCEPTED, "Success"});
        ServerAccept(connection);
        return;
    }
    connection.Send(AuthResponseMessage{AuthResponseMessage::REJECTED, "Invalid Credentials"});
    connection.SetAuthenticated(false);
    runtime().log().Info("Connection {} gave a wrong password", connection.id());
    StartCoroutine(RejectLater(&connection));
}

// The connection may be destroyed during the wait, so it is looked up again through the handle
// afterwards.
Routine SimplePasswordAuthenticator::RejectLater(Handle<net::NetworkConnection> connection) {
    co_await WaitForSeconds(REJECT_DELAY);
    // Empty when the client left meanwhile or the server stopped.
    if (net::NetworkConnection* c = connection.Get()) ServerReject(*c);
}

void SimplePasswordAuthenticator::OnStartClient() {
    _refused = false;
    Handle<SimplePasswordAuthenticator> self(this);
    net::NetworkClient::For(runtime()).RegisterHandler<AuthResponseMessage>(
        [self](net::NetworkConnection& c, AuthResponseMessage& m) {
            if (auto* a = self.Get()) a->OnAuthResponseMessage(c, m);
        },
        false);
}

void SimplePasswordAuthenticator::OnStopClient() { net::NetworkClient::For(runtime()).UnregisterHandler<AuthResponseMessage>(); }

// The reply comes back through the handler that OnStartClient registers, so that must have run
// before.
void SimplePasswordAuthenticator::OnClientAuthenticate(net::NetworkConnection& connection) {
    connection.Send(AuthRequestMessage{password});
}

void SimplePasswordAuthenticator::ShowStatus(const std::string& text) {
    // Each name is looked up on its own, so a scene with one of the two objects, or neither, is
    // fine.
    for (const char* name : {"PasswordMessages", "ServerError"})
        if (GameObject* o = runtime().scenes().Find(name))
            if (auto* label = o->GetComponentInChildren<ui::Text>(true)) label->text = text;
}

void SimplePasswordAuthenticator::OnAuthResponseMessage(net::NetworkConnection& connection, AuthResponseMessage& message) {
    answerReceived(message);
    if (message.code == AuthResponseMessage::ACCEPTED) {
        ShowStatus(Localization::Of(runtime()).Get("status_password_accepted"));
        ClientAccept(connection);
    } else {
        _refused = true;
        ShowStatus(Localization::Of(runtime()).Get("status_wrong_password"));
        ClientReject(connection);
    }
}

}  // namespace qs::game
