/*
 * Outgoing bytes wait in one batch per channel until a flush hands them to the sink, and closing
 * flushes those batches before it asks the sink to close.
 */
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

void NetworkConnection::Disconnect() {
    if (_closing) return;
    Flush();
    // Set before the close callback, so a Disconnect called from inside it returns at once.
    _closing = true;
    if (_sink.close) _sink.close();
}

}  // namespace qs::net
