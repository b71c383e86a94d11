// The table of message handlers of one side (server or client): one handler per message type,
// each marked as accepted before authentication or only after it; before the connection's hello
// is accepted, only a hello is. Dispatch reads a packet's
// framed messages one by one; an unknown, unauthorised, truncated or malformed message is
// dropped with a log line and the rest of the packet is still served.
#pragma once

#include "net/network_message.h"

#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
}

namespace qs::net {

class PeerBudget;

class NetworkConnection;

class MessageHandlers {
public:
    template <NetworkMessage M>
    void Register(std::function<void(NetworkConnection&, M&)> handler, bool requireAuthentication = true);
    template <NetworkMessage M>
    void Unregister() {
        _entries.erase(M::ID);
    }
    bool Has(MessageId id) const { return _entries.count(id) != 0; }
    std::vector<MessageId> Ids() const {
        std::vector<MessageId> ids;
        for (const auto& [id, e] : _entries) ids.push_back(id);
        return ids;
    }
    void Clear() { _entries.clear(); }

    // Runs the handlers of every message in `packet`. `resolver` turns object references into
    // this side's objects; each message is charged to `budget`, if given, and dropped past its
    // limit. Answers how many messages were dropped (malformed, unknown, refused, over budget).
    int Dispatch(NetworkConnection& from, std::span<const std::uint8_t> packet, Log& log,
                 const NetworkReader::Resolver* resolver, const ReaderLimits& limits,
                 PeerBudget* budget = nullptr) const;

private:
    struct Entry {
        const char* name;
        bool requireAuthentication;
        // Parses and handles; answers the reader's error when the body is malformed.
        std::function<const char*(NetworkConnection&, NetworkReader&)> run;
    };
    void Add(MessageId id, Entry entry);
    std::unordered_map<MessageId, Entry> _entries;
};

template <NetworkMessage M>
void MessageHandlers::Register(std::function<void(NetworkConnection&, M&)> handler, bool requireAuthentication) {
    Add(M::ID, Entry{M::NAME, requireAuthentication,
                     [handler = std::move(handler)](NetworkConnection& c, NetworkReader& r) -> const char* {
                         M message;
                         if (!ReadMessageBody(r, message)) return r.error();
                         handler(c, message);
                         return nullptr;
                     }});
}

}  // namespace qs::net
