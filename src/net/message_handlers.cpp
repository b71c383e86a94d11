#include "net/message_handlers.h"

#include "engine/log.h"
#include "net/core_messages.h"
#include "net/network_connection.h"

#include <cassert>
#include <cstring>

namespace qs::net {

void MessageHandlers::Add(MessageId id, Entry entry) {
    auto it = _entries.find(id);
    // Two message types with one id would read each other's bytes: a bug in the game's tables.
    assert(it == _entries.end() || std::strcmp(it->second.name, entry.name) == 0);
    // Adding an id again under the same name replaces the earlier handler.
    if (it != _entries.end())
        it->second = std::move(entry);
    else
        _entries.emplace(id, std::move(entry));
}

int MessageHandlers::Dispatch(NetworkConnection& from, std::span<const std::uint8_t> packet, Log& log,
                              const NetworkReader::Resolver* resolver, const ReaderLimits& limits,
                              PeerBudget* budget) const {
    NetworkReader frame(packet, limits);
    frame.SetResolver(resolver);
    int dropped = 0;
    while (!frame.AtEnd() && !from.isClosing()) {
        const auto id = frame.ReadNumber<MessageId>();
        const auto length = frame.ReadNumber<std::uint32_t>();
        if (frame.failed() || length > frame.remaining()) {
            log.Warning("Truncated message from connection {}: the rest of its packet is dropped", from.id());
            return dropped + 1;
        }
        auto body = frame.ReadRaw(length);
        if (budget && !budget->TakeMessage()) {
            log.Warning("Message from connection {} dropped: more than {} a second", from.id(), budget->messageLimit());
            ++dropped;
            continue;
        }
        auto it = _entries.find(id);
        if (it == _entries.end()) {
            log.Warning("Unknown message id {:#06x} from connection {}: dropped", id, from.id());
            ++dropped;
            continue;
        }
        const Entry& e = it->second;
        if (id != HelloMessage::ID && !from.helloAccepted()) {
            log.Warning("{} from connection {} refused: the connection has not said hello", e.name, from.id());
            ++dropped;
            continue;
        }
        if (e.requireAuthentication && !from.isAuthenticated()) {
            log.Warning("{} from connection {} refused: the connection is not authenticated", e.name, from.id());
            ++dropped;
            continue;
        }
        NetworkReader reader = frame.SubReader(body);
        try {
            if (const char* error = e.run(from, reader)) {
                log.Warning("Malformed {} from connection {} dropped: {}", e.name, from.id(), error);
                ++dropped;
            }
        } catch (const std::exception& ex) {
            // What a peer sent made a handler throw: its input was bad, the process goes on.
            log.Warning("Handler of {} from connection {} failed: {}", e.name, from.id(), ex.what());
            ++dropped;
        }
    }
    return dropped;
}

}  // namespace qs::net
