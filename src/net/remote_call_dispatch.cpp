#include "net/remote_call_dispatch.h"

#include "engine/runtime.h"
#include "net/core_messages.h"
#include "net/network_connection.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"

namespace qs::net {
namespace {

// The word the wrong-side lines use for each kind, so every line about one call names it alike.
const char* KindWord(CallKind kind) {
    switch (kind) {
        case CallKind::Command: return "Command";
        case CallKind::ClientRpc: return "RPC";
        case CallKind::TargetRpc: return "TargetRPC";
    }
    // Reached only by a value that is none of the three kinds.
    return "Call";
}

}  // namespace

bool DispatchRemoteCall(Side side, Runtime& runtime, ReplicatedObject* o, NetworkConnection& from,
                        const RemoteCallMessage& m, const NetworkReader::Resolver& resolver, const ReaderLimits& limits) {
    Log& log = runtime.log();
    if (!o) {
        log.Warning("Remote call for unknown object {} from connection {} dropped", m.netId, from.id());
        return false;
    }
    NetworkedComponent* c = o->ComponentAt(m.componentIndex);
    const RemoteCall* call = c && c->RemoteCalls() ? c->RemoteCalls()->At(m.callIndex) : nullptr;
    if (!call) {
        log.Warning("Remote call {}/{} on object {} from connection {} names nothing: dropped", m.componentIndex,
                    m.callIndex, m.netId, from.id());
        return false;
    }
    if (side == Side::Client && call->kind == CallKind::Command) {
        log.Error("Command {} called on client.", call->name);
        return false;
    }
    if (side == Side::Server && call->kind == CallKind::ClientRpc) {
        log.Error("RPC {} called on server.", call->name);
        return false;
    }
    if (side == Side::Server && call->kind == CallKind::TargetRpc) {
        log.Error("TargetRPC {} called on server.", call->name);
        return false;
    }
    if (call->kind == CallKind::Command && call->options.requiresOwnership && !(o->hasOwner() && o->ownerId() == from.id())) {
        log.Warning("Command {} on object {} refused: connection {} does not own it", call->name, m.netId, from.id());
        return false;
    }
    NetworkReader r(m.arguments, limits);
    r.SetResolver(&resolver);
    const CallContext context{from};
    CallOutcome outcome;
    runtime.Guard(*c, call->name.c_str(), [&] { outcome = call->invoke(*c, r, context); });
    if (r.failed()) {
        log.Warning("Malformed arguments of {} from connection {} dropped: {}", call->name, from.id(), r.error());
        return false;
    }
    if (!outcome.ran && !outcome.refusal.empty()) {
        log.Warning("{} {} dropped: {}", KindWord(call->kind), call->name, outcome.refusal);
        if (call->kind == CallKind::Command)
            runtime.Guard(*c, call->name.c_str(), [&] { c->OnCommandRefused(context, call->name, outcome.refusal); });
        return false;
    }
    return true;
}

}  // namespace qs::net
