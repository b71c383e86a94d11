#include "net/network_connection.h"

#include "net/replicated_object.h"

namespace qs::net {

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
    _closing = true;
    if (_sink.close) _sink.close();
}

}  // namespace qs::net
