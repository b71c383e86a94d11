#include "net/networked_component.h"

#include "engine/runtime.h"
#include "net/core_messages.h"
#include "net/endpoints.h"
#include "net/network_connection.h"
#include "net/replicated_object.h"

namespace qs::net {

SyncFieldBase::SyncFieldBase(NetworkedComponent* owner, std::type_index level, FieldAudience audience)
    : _owner(owner), _audience(audience) {
    _bit = std::uint64_t{1} << owner->AddField(this, level);
    if (audience == FieldAudience::Owner) owner->_ownerOnlyBits |= _bit;
}

bool SyncFieldBase::ShouldMarkDirty() const { return _owner->isServer(); }

bool SyncFieldBase::ShouldRunHookOnWrite() const {
    // A host's own client sees the server's object, so the server's write is its change too.
    return _owner->isServer() && _owner->isClient();
}

void SyncFieldBase::MarkDirty() { _owner->SetDirtyBits(_bit); }

std::uint16_t NetworkedComponent::AddField(SyncFieldBase* field, std::type_index level) {
    assert(_fields.size() < 64 && "a networked component has at most 64 synchronised fields");
    // Only the last level is compared, so the fields of one class have to register in a row. C++
    // constructs base classes first, which puts their levels first.
    if (_levels.empty() || _levels.back().type != level) _levels.push_back({level, {}, 0});
    const auto index = static_cast<std::uint16_t>(_fields.size());
    _levels.back().fields.push_back(field);
    _levels.back().bits |= std::uint64_t{1} << index;
    _fields.push_back(field);
    return index;
}

bool NetworkedComponent::isServer() const { return _replicated && _replicated->isServer(); }
bool NetworkedComponent::isClient() const { return _replicated && _replicated->isClient(); }
bool NetworkedComponent::isLocalPlayer() const { return _replicated && _replicated->isLocalPlayer(); }
bool NetworkedComponent::isOwned() const { return _replicated && _replicated->isOwned(); }
NetId NetworkedComponent::netId() const { return _replicated ? _replicated->netId() : 0; }
NetworkConnection* NetworkedComponent::connectionToClient() const {
    return _replicated ? _replicated->connectionToClient() : nullptr;
}

template <class W>
void NetworkedComponent::SerializeFields(W& w, bool initial, bool toOwner) const {
    const std::uint64_t allowed = toOwner ? ~std::uint64_t{0} : ~_ownerOnlyBits;
    if (initial) {
        for (const SyncFieldBase* f : _fields)
            if (allowed & f->dirtyBit()) f->Write(w);
        return;
    }
    for (const Level& level : _levels) {
        const std::uint64_t mask = _dirty & level.bits & allowed;
        w.WriteNumber(mask);
        for (const SyncFieldBase* f : level.fields)
            if (mask & f->dirtyBit()) f->Write(w);
    }
}

template void NetworkedComponent::SerializeFields(NetworkWriter&, bool, bool) const;
template void NetworkedComponent::SerializeFields(MeasuringWriter&, bool, bool) const;

bool NetworkedComponent::ReadFields(NetworkReader& r, bool initial, bool asOwner) {
    const std::uint64_t allowed = asOwner ? ~std::uint64_t{0} : ~_ownerOnlyBits;
    if (initial) {
        for (SyncFieldBase* f : _fields)
            if (allowed & f->dirtyBit()) f->ReadStaged(r);
    } else {
        for (const Level& level : _levels) {
            const auto mask = r.ReadNumber<std::uint64_t>();
            if (mask & ~level.bits) r.Fail("a class level's dirty mask names fields outside that level");
            else if (mask & ~allowed) r.Fail("a delta names a field only the object's owner receives");
            if (r.failed()) break;
            for (SyncFieldBase* f : level.fields)
                if (mask & f->dirtyBit()) f->ReadStaged(r);
        }
    }
    if (r.failed())
        for (SyncFieldBase* f : _fields) f->DropStaged();
    return r.ok();
}

std::string NetworkedComponent::DescribeWire() const {
    std::string text = "fields";
    WireDescriber d;
    for (const Level& level : _levels) {
        text += " [";
        for (const SyncFieldBase* f : level.fields) {
            d.Reset();
            f->Write(d);
            text += (f->ownerOnly() ? " owner:" : " ") + d.text() + ";";
        }
        text += " ]";
    }
    text += " calls";
    static const char* const KINDS[] = {"Command", "ClientRpc", "TargetRpc"};
    if (const RemoteCallTable* table = RemoteCalls())
        for (std::size_t i = 0; i < table->size(); ++i) {
            const RemoteCall& call = *table->At(i);
            text += std::string(" ") + KINDS[static_cast<int>(call.kind)] + " " + call.name + "(" + call.argumentTypes + ")";
        }
    return text;
}

void NetworkedComponent::CommitFields(bool runHooks) {
    for (SyncFieldBase* f : _fields) f->Commit(runHooks);
}

void NetworkedComponent::SendEncodedCall(CallKind kind, std::uint16_t index, const NetworkWriter& arguments,
                                         NetworkConnection* target) {
    const RemoteCall* call = RemoteCalls()->At(index);
    assert(call && call->kind == kind && "sent as another kind than its table row says");
    Runtime& r = runtime();
    RemoteCallMessage msg;
    msg.netId = netId();
    msg.componentIndex = _index;
    msg.callIndex = index;
    msg.arguments.assign(arguments.data(), arguments.data() + arguments.size());
    if (kind == CallKind::Command) {
        ClientEndpoint* client = _replicated ? _replicated->client() : nullptr;
        NetworkConnection* conn = client && isClient() ? client->serverConnection() : nullptr;
        if (!conn) {
            r.log().Warning("Command {} not sent: no active client for this object", call->name);
            return;
        }
        conn->Send(msg, call->options.channel);
        return;
    }
    ServerEndpoint* server = _replicated && isServer() ? _replicated->server() : nullptr;
    if (!server) {
        r.log().Warning("{} {} not sent: the server is not active for this object",
                        kind == CallKind::ClientRpc ? "RPC" : "TargetRPC", call->name);
        return;
    }
    if (kind == CallKind::TargetRpc) {
        if (!target || !target->isReady()) {
            r.log().Warning("TargetRPC {} not sent: the target connection is not ready", call->name);
            return;
        }
        // A client that holds no copy of the object would drop the call on arrival.
        if (server->Observes(*target, *_replicated)) target->Send(msg, call->options.channel);
        return;
    }
    const bool hasOwner = _replicated->hasOwner();
    const ConnectionId owner = _replicated->ownerId();
    server->ForEachObserver(*_replicated, [&](NetworkConnection& c) {
        if (call->options.excludeOwner && hasOwner && c.id() == owner) return;
        if (&c == _except || (_exceptLocal && c.sharesServerRuntime())) return;
        c.Send(msg, call->options.channel);
    });
}

}  // namespace qs::net
