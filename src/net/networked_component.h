// Base of every networked behaviour. It adds to a component the network entry points (server
// start and stop, client start and stop, local player start), the side and ownership queries,
// synchronised fields with dirty bits (see sync_field.h) sent at most every `syncInterval`
// seconds, and commands and calls from its class's RemoteCallTable.
#pragma once

#include "engine/component.h"
#include "net/remote_call_table.h"
#include "net/sync_field.h"

#include <cassert>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace qs::net {

class NetworkConnection;
class ReplicatedObject;

class NetworkedComponent : public Component {
public:
    float syncInterval = 0.1f;  // seconds between two delta updates of this component

    // Network entry points, called by the layer.
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    virtual void OnStartLocalPlayer() {}

    ReplicatedObject* replicated() const { return _replicated; }
    bool isServer() const;
    bool isClient() const;
    bool isLocalPlayer() const;
    // Client side: this client owns the object. Server side: the object has an owner.
    bool isOwned() const;
    NetId netId() const;
    // Server side: the owner's connection, or null.
    NetworkConnection* connectionToClient() const;
    std::uint8_t componentIndex() const { return _index; }

    // Synchronised fields.
    std::uint64_t dirtyBits() const { return _dirty; }
    void SetDirtyBits(std::uint64_t bits) { _dirty |= bits; }
    void ClearDirtyBits() { _dirty = 0; }
    bool IsSyncDue(double now) const { return _dirty != 0 && now - _lastSync + 1e-6 >= syncInterval; }
    void MarkSynced(double now) {
        _lastSync = now;
        _dirty = 0;
    }
    // Fields only the owner receives (FieldAudience::Owner).
    std::uint64_t ownerOnlyBits() const { return _ownerOnlyBits; }
    // Initial state: every field in order. Delta: per class level (base class first), that
    // level's own dirty bits and then its fields whose bits are set (FORMAT.md). Written for
    // another client than the owner (`toOwner` false), owner-only fields are left out.
    template <class W>
    void SerializeFields(W& w, bool initial, bool toOwner = true) const;
    // Reads into staging; false when malformed (then nothing is staged). `asOwner`: this copy is
    // the owner's, which receives owner-only fields too.
    bool ReadFields(NetworkReader& r, bool initial, bool asOwner = true);
    void CommitFields(bool runHooks);
    void DropStagedFields() {
        for (SyncFieldBase* f : _fields) f->DropStaged();
    }
    std::size_t syncFieldCount() const { return _fields.size(); }
    // The wire types of the synchronised fields, class level by level ("owner" before an owner-only
    // one), and of every call row: what two builds must agree on (network_protocol.h).
    std::string DescribeWire() const;

    // Commands and calls. Tables are per class; see remote_call_table.h.
    virtual const RemoteCallTable* RemoteCalls() const { return nullptr; }
    // Server: a command of this component's table failed its row's checks (`refusal` is what
    // the drop line names), after the line was logged. A class whose clients act ahead of the
    // server's answer tells its owner here, so the owner's view does not drift.
    virtual void OnCommandRefused(const CallContext& /*context*/, const std::string& /*command*/,
                                  const std::string& /*refusal*/) {}
    // Client: asks the server to run `fn` on its copy of this object.
    template <class C, class... P, class... A>
    void SendCommand(void (C::*fn)(P...), A&&... args) {
        SendCall(CallKind::Command, fn, nullptr, std::forward<A>(args)...);
    }
    // Server: runs `fn` on every client's copy (see the row's excludeOwner).
    template <class C, class... P, class... A>
    void SendRpc(void (C::*fn)(P...), A&&... args) {
        SendCall(CallKind::ClientRpc, fn, nullptr, std::forward<A>(args)...);
    }
    // Server: a call to all clients that leaves out `except` (and the host's own client, which
    // shares the server's object) — for passing on what one client did to all the others.
    template <class C, class... P, class... A>
    void SendRpcToOthers(const NetworkConnection* except, void (C::*fn)(P...), A&&... args) {
        _except = except;
        _exceptLocal = true;
        SendCall(CallKind::ClientRpc, fn, nullptr, std::forward<A>(args)...);
        _except = nullptr;
        _exceptLocal = false;
    }
    // Server: runs `fn` on the copy of the client behind `target`.
    template <class C, class... P, class... A>
    void SendTarget(NetworkConnection& target, void (C::*fn)(P...), A&&... args) {
        SendCall(CallKind::TargetRpc, fn, &target, std::forward<A>(args)...);
    }

private:
    friend class SyncFieldBase;
    friend class ReplicatedObject;

    template <class F, class... A>
    void SendCall(CallKind kind, F fn, NetworkConnection* target, A&&... args) {
        using Wire = typename CallSignature<F>::Wire;
        static_assert(std::tuple_size_v<Wire> == sizeof...(A), "a call takes exactly its declared arguments");
        const RemoteCallTable* table = RemoteCalls();
        const int index = table ? table->IndexOf(fn) : -1;
        assert(index >= 0 && "the method is not in its class's RemoteCallTable");
        if (index < 0) return;
        const Wire wire(std::forward<A>(args)...);
        NetworkWriter w;
        std::apply([&](const auto&... value) { (w.Field(value), ...); }, wire);
        SendEncodedCall(kind, static_cast<std::uint16_t>(index), w, target);
    }
    void SendEncodedCall(CallKind kind, std::uint16_t index, const NetworkWriter& arguments, NetworkConnection* target);
    std::uint16_t AddField(SyncFieldBase* field, std::type_index level);

    struct Level {
        std::type_index type;
        std::vector<SyncFieldBase*> fields;
        std::uint64_t bits;  // the dirty bits of `fields`
    };
    std::vector<Level> _levels;
    std::vector<SyncFieldBase*> _fields;
    std::uint64_t _dirty = 0;
    std::uint64_t _ownerOnlyBits = 0;
    double _lastSync = -1e9;
    ReplicatedObject* _replicated = nullptr;
    const NetworkConnection* _except = nullptr;
    bool _exceptLocal = false;
    std::uint8_t _index = 0;
};

}  // namespace qs::net
