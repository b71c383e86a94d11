// The commands and calls of one networked class, in one table: name, kind, typed arguments,
// whether the sender must own the object, whether the owner is left out of a call to all
// clients, and the checks the arguments must pass (call_checks.h). A subclass table starts with
// its base class's rows. The row index is what travels.
//
//   const RemoteCallTable* RemoteCalls() const override {
//       static const RemoteCallTable table = RemoteCallTable::For<Lamp>(Base::RemoteCalls())
//           .Command("CmdSetBrightness", &Lamp::CmdSetBrightness, Arg("level", Finite(), InRange(0.f, 1.f)))
//           .Command("CmdRename", &Lamp::CmdRename, {.requiresOwnership = false}, Arg("name", MaxLength(32)))
//           .ClientRpc("RpcFlicker", &Lamp::RpcFlicker);
//       return &table;
//   }
//
// A method that needs to know who sent it takes `const CallContext&` first; that parameter
// never travels.
#pragma once

#include "net/call_checks.h"
#include "net/serialization.h"

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace qs::net {

class NetworkConnection;
class NetworkedComponent;

enum class CallKind : std::uint8_t { Command, ClientRpc, TargetRpc };

struct CallOptions {
    bool requiresOwnership = true;  // commands: only the owner's connection may send it
    bool excludeOwner = false;      // calls to all clients: not to the owner's connection
    Channel channel = Channel::Reliable;
};

// What the dispatcher tells a method about the call it runs.
struct CallContext {
    NetworkConnection& from;  // server: the command's sender; client: the connection to the server
};

// A method's wire arguments: its parameters without a leading `const CallContext&`.
template <class F>
struct CallSignature;
template <class C, class... P>
struct CallSignature<void (C::*)(P...)> {
    using Class = C;
    using Wire = std::tuple<std::decay_t<P>...>;
    static constexpr bool takesContext = false;
};
template <class C, class... P>
struct CallSignature<void (C::*)(const CallContext&, P...)> {
    using Class = C;
    using Wire = std::tuple<std::decay_t<P>...>;
    static constexpr bool takesContext = true;
};

// What became of one arriving call. Not run with an empty refusal: the reader failed and says why.
struct CallOutcome {
    bool ran = false;
    std::string refusal;  // the check that failed: "argument amount out of range"
};

struct RemoteCall {
    std::string name;
    CallKind kind;
    CallOptions options;
    // Reads the arguments, applies the row's checks and, when all pass, calls the method.
    std::function<CallOutcome(NetworkedComponent&, NetworkReader&, const CallContext&)> invoke;
    // Whether `fn` (of type `type`) is this row's method.
    std::function<bool(const std::type_info& type, const void* fn)> matches;
    std::string argumentTypes;  // the arguments' wire types, for the protocol fingerprint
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
    // `rules`: one Arg per wire argument in order (or none), and any Preconditions.
    template <class F, class... Rules>
    Builder& Command(std::string name, F fn, Rules... rules) {
        return Add(std::move(name), CallKind::Command, fn, {}, std::move(rules)...);
    }
    template <class F, class... Rules>
    Builder& Command(std::string name, F fn, CallOptions options, Rules... rules) {
        return Add(std::move(name), CallKind::Command, fn, options, std::move(rules)...);
    }
    template <class F, class... Rules>
    Builder& ClientRpc(std::string name, F fn, Rules... rules) {
        return Add(std::move(name), CallKind::ClientRpc, fn, {}, std::move(rules)...);
    }
    template <class F, class... Rules>
    Builder& ClientRpc(std::string name, F fn, CallOptions options, Rules... rules) {
        return Add(std::move(name), CallKind::ClientRpc, fn, options, std::move(rules)...);
    }
    template <class F, class... Rules>
    Builder& TargetRpc(std::string name, F fn, Rules... rules) {
        return Add(std::move(name), CallKind::TargetRpc, fn, {}, std::move(rules)...);
    }
    template <class F, class... Rules>
    Builder& TargetRpc(std::string name, F fn, CallOptions options, Rules... rules) {
        return Add(std::move(name), CallKind::TargetRpc, fn, options, std::move(rules)...);
    }
    operator RemoteCallTable() const { return _table; }

private:
    template <class Wire>
    using RowCheck = std::function<std::string(const C&, const Wire&)>;

    template <class R>
    struct IsArg : std::false_type {};
    template <class... Checks>
    struct IsArg<Arg<Checks...>> : std::true_type {};
    template <class R>
    struct IsPrecondition : std::false_type {};
    template <class Test>
    struct IsPrecondition<Precondition<Test>> : std::true_type {};

    template <class F, class... Rules>
    Builder& Add(std::string name, CallKind kind, F fn, CallOptions options, Rules... rules) {
        using Signature = CallSignature<F>;
        using Wire = typename Signature::Wire;
        static_assert(std::is_same_v<typename Signature::Class, C>, "a row's method belongs to the table's class");
        constexpr std::size_t argRules = (std::size_t{0} + ... + IsArg<Rules>::value);
        static_assert(argRules == 0 || argRules == std::tuple_size_v<Wire>,
                      "a row checks its arguments with one Arg each, in parameter order");
        std::vector<RowCheck<Wire>> checks;
        AddChecks<Wire, 0>(checks, std::move(rules)...);

        RemoteCall call{std::move(name), kind, options, {}, {}};
        call.invoke = [fn, checks = std::move(checks)](NetworkedComponent& target, NetworkReader& r,
                                                       const CallContext& context) -> CallOutcome {
            Wire args;
            std::apply([&](auto&... a) { (r.Field(a), ...); }, args);
            if (r.ok() && !r.AtEnd()) r.Fail("bytes left over after the last argument");
            if (r.failed()) return {};
            auto* self = dynamic_cast<C*>(&target);
            if (!self) {
                r.Fail("the call does not belong to this component");
                return {};
            }
            for (const RowCheck<Wire>& check : checks)
                if (std::string refusal = check(*self, args); !refusal.empty()) return {false, std::move(refusal)};
            if constexpr (Signature::takesContext)
                std::apply([&](auto&... a) { (self->*fn)(context, std::move(a)...); }, args);
            else
                std::apply([&](auto&... a) { (self->*fn)(std::move(a)...); }, args);
            return {true, {}};
        };
        call.matches = [fn](const std::type_info& type, const void* other) {
            return type == typeid(F) && *static_cast<const F*>(other) == fn;
        };
        WireDescriber types;
        std::apply([&](const auto&... a) { (types.Field(a), ...); }, Wire{});
        call.argumentTypes = types.text();
        _table._calls.push_back(std::move(call));
        return *this;
    }

    // Turns the rules into checks, the I-th Arg checking the I-th wire argument.
    template <class Wire, std::size_t I>
    static void AddChecks(std::vector<RowCheck<Wire>>&) {}
    template <class Wire, std::size_t I, class Rule, class... Rest>
    static void AddChecks(std::vector<RowCheck<Wire>>& out, Rule rule, Rest... rest) {
        static_assert(IsArg<Rule>::value || IsPrecondition<Rule>::value, "a row's rules are Args and Preconditions");
        if constexpr (IsArg<Rule>::value) {
            out.push_back([rule = std::move(rule)](const C& self, const Wire& args) {
                return ArgumentRefusal(rule, self, std::get<I>(args));
            });
            AddChecks<Wire, I + 1>(out, std::move(rest)...);
        } else {
            out.push_back([rule = std::move(rule)](const C& self, const Wire& args) {
                bool met;
                if constexpr (std::is_invocable_v<decltype(rule.test) const&, const C&>)
                    met = rule.test(self);
                else  // a state that depends on how the arguments go together
                    met = std::apply([&](const auto&... a) { return rule.test(self, a...); }, args);
                return met ? std::string() : std::string(rule.failure);
            });
            AddChecks<Wire, I>(out, std::move(rest)...);
        }
    }

    template <class Test, class T>
    static bool Passes(const Test& test, const C& self, const T& value) {
        if constexpr (std::is_invocable_v<const Test&, const C&, const T&>)
            return test(self, value);
        else
            return test(value);
    }
    template <class T, class... Checks>
    static std::string ArgumentRefusal(const Arg<Checks...>& arg, const C& self, const T& value) {
        const char* failure = nullptr;
        std::apply([&](const auto&... check) { (void)(... || (!Passes(check.test, self, value) && (failure = check.failure))); },
                   arg.checks);
        return failure ? std::string("argument ") + arg.name + " " + failure : std::string();
    }

    RemoteCallTable _table;
};

template <class C>
RemoteCallTable::Builder<C> RemoteCallTable::For(const RemoteCallTable* base) {
    return Builder<C>(base);
}

}  // namespace qs::net
