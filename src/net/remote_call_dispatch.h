// The one place that decides whether an arriving command or call may run: it finds the row in
// the target class's table, refuses what arrived on the wrong side with the game's lines
// ("Command NAME called on client.", "RPC NAME called on server.", "TargetRPC NAME called on
// server."), refuses commands from connections that do not own the object when the row asks
// for ownership, reads the arguments, applies the row's checks and runs the method with the
// call's context. A failed check drops the call with "Command NAME dropped: argument ARG WHY"
// (or the row's precondition in place of the argument).
#pragma once

#include "net/network_reader.h"

#include <cstdint>

namespace qs {
class Runtime;
}

namespace qs::net {

class NetworkConnection;
class ReplicatedObject;
struct RemoteCallMessage;

enum class Side : std::uint8_t { Server, Client };

// Runs the call `message` names on `target`; false when it was dropped (the log line says why).
bool DispatchRemoteCall(Side side, Runtime& runtime, ReplicatedObject* target, NetworkConnection& from,
                        const RemoteCallMessage& message, const NetworkReader::Resolver& resolver, const ReaderLimits& limits);

}  // namespace qs::net
