// The commands and calls of one networked class, in one table: name, kind, typed arguments,
// whether the sender must own the object, whether the owner is left out of a call to all
// clients. A subclass table starts with its base class's rows. The row index is what travels.
//
//   const RemoteCallTable* RemoteCalls() const override {
//       static const RemoteCallTable table = RemoteCallTable::For<WorldState>(Base::RemoteCalls())
//           .Command("CmdRequestChangedChunks", &WorldState::CmdRequestChangedChunks, {.requiresOwnership = false})
//           .ClientRpc("SendMessageToAllPlayers", &WorldState::SendMessageToAllPlayers);
//       return &table;
//   }
#pragma once

#include "net/serialization.h"

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace qs::net {

class NetworkedComponent;

enum class CallKind : std::uint8_t { Command, ClientRpc, TargetRpc };

struct CallOptions {
    bool requiresOwnership = true;  // commands: only the owner's connection may send it
    bool excludeOwner = false;      // calls to all clients: not to the owner's connection
    Channel channel = Channel::Reliable;
};

struct RemoteCall {
    std::string name;
    CallKind kind;
    CallOptions options;
    // Reads the arguments and calls the method; false (and nothing called) when malformed.
    std::function<bool(NetworkedComponent&, NetworkReader&)> invoke;
    // Whether `fn` (of type `type`) is this row's method.
    std::function<bool(const std::type_info& type, const void* fn)> matches;
};

class RemoteCallTable {
public:
    template <class C>
    class Builder;
    template <class C>
    static Builder<C> For(const RemoteCallTable* base);

    std::size_t size() const { return _calls.size(); }
    const RemoteCall* At(std::size_t index) const { return index < _calls.size() ? &_calls[index] : nullptr; }
    template <class F>
    int IndexOf(const F& fn) const {
        for (std::size_t i = 0; i < _calls.size(); ++i)
            if (_calls[i].matches(typeid(F), &fn)) return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<RemoteCall> _calls;
};

template <class C>
class RemoteCallTable::Builder {
public:
    explicit Builder(const RemoteCallTable* base) {
        if (base) _table = *base;
    }
    template <class... P>
    Builder& Command(std::string name, void (C::*fn)(P...), CallOptions options = {}) {
        return Add(std::move(name), CallKind::Command, fn, options);
    }
    template <class... P>
    Builder& ClientRpc(std::string name, void (C::*fn)(P...), CallOptions options = {}) {
        return Add(std::move(name), CallKind::ClientRpc, fn, options);
    }
    template <class... P>
    Builder& TargetRpc(std::string name, void (C::*fn)(P...), CallOptions options = {}) {
        return Add(std::move(name), CallKind::TargetRpc, fn, options);
    }
    operator RemoteCallTable() const { return _table; }

private:
    template <class... P>
    Builder& Add(std::string name, CallKind kind, void (C::*fn)(P...), CallOptions options) {
        using Fn = void (C::*)(P...);
        RemoteCall call{std::move(name), kind, options, {}, {}};
        call.invoke = [fn](NetworkedComponent& target, NetworkReader& r) -> bool {
            std::tuple<std::decay_t<P>...> args;
            std::apply([&](auto&... a) { (r.Field(a), ...); }, args);
            if (r.ok() && !r.AtEnd()) r.Fail("bytes left over after the last argument");
            if (r.failed()) return false;
            auto* self = dynamic_cast<C*>(&target);
            if (!self) {
                r.Fail("the call does not belong to this component");
                return false;
            }
            std::apply([&](auto&... a) { (self->*fn)(std::move(a)...); }, args);
            return true;
        };
        call.matches = [fn](const std::type_info& type, const void* other) {
            return type == typeid(Fn) && *static_cast<const Fn*>(other) == fn;
        };
        _table._calls.push_back(std::move(call));
        return *this;
    }
    RemoteCallTable _table;
};

template <class C>
RemoteCallTable::Builder<C> RemoteCallTable::For(const RemoteCallTable* base) {
    return Builder<C>(base);
}

}  // namespace qs::net
