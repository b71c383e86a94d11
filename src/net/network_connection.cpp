#include "net/network_connection.h"

#include "net/replicated_object.h"

namespace qs::net {

std::string NetworkConnection::host() const {
    // "a.b.c.d:port" from a socket transport; anything else names its peer whole.
    const auto colon = _address.rfind(':');
    // A name or bracketed address has another character before the last colon, so it comes back
    // uncut.
    if (colon == std::string::npos || _address.find_first_not_of("0123456789.") < colon) return _address;
    return _address.substr(0, colon);
}

void NetworkConnection::SetIdentity(ReplicatedObject* player) { _identity = player; }

void NetworkConnection::FlushChannel(Channel channel) {
    NetworkWriter& batch = _batches[static_cast<int>(channel)];
    if (batch.size() == 0) return;
    _bytesSent += batch.size();
    if (_sink.send) _sink.send(channel, batch.bytes());
    batch.Reset();
}

void NetworkConnection::Flush() {
    FlushChannel(Channel::Reliable);
    FlushChannel(Channel::Unreliable);
}

void NetworkConnection::Disconnect(CloseReason reason) {
    if (_closing) return;
    Flush();
    _closing = true;
    if (_sink.close) _sink.close(reason);
}

const char* CloseReasonText(CloseReason reason) {
    switch (reason) {
    case CloseReason::ServerFull: return "the server is full";
    case CloseReason::Refused: return "the server refused this client's credentials";
    case CloseReason::ProtocolMismatch: return "the server is of another build of the game";
    case CloseReason::TooSlow: return "this client did not authenticate in time";
    case CloseReason::Misbehaving: return "the server took this client for a misbehaving one";
    case CloseReason::ServerStopped: return "the server stopped";
    case CloseReason::Unspecified: break;
    }
    return "no reason given";
}

}  // namespace qs::net
