// A synchronised field of a networked class. Declared as a member, it registers itself with its
// component in declaration order, and the class it is declared in (the type of `this` at the
// declaration) becomes its level: each class level writes its own dirty mask and fields.
//
//   SyncField<std::int32_t> count{this, 0, &NetworkCounter::OnCountChanged};
//   SyncField<std::string> secret{this, "", OWNER_ONLY};  // only the owning client gets it
//
// A write on the server marks the field dirty; on a host it also runs the change hook at once.
// A write on a client changes only that copy. Received values run the hook only when they differ.
#pragma once

#include "net/serialization.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <typeindex>
#include <utility>

namespace qs::net {

class NetworkedComponent;

// Who receives a field: every client that holds a copy of the object, or only the client that
// owns it (its bits and value never go to another connection; other copies keep the initial value).
enum class FieldAudience : std::uint8_t { Everyone, Owner };
inline constexpr FieldAudience OWNER_ONLY = FieldAudience::Owner;

class SyncFieldBase {
public:
    SyncFieldBase(const SyncFieldBase&) = delete;
    SyncFieldBase& operator=(const SyncFieldBase&) = delete;
    virtual ~SyncFieldBase() = default;

    std::uint64_t dirtyBit() const { return _bit; }
    bool ownerOnly() const { return _audience == FieldAudience::Owner; }
    virtual void Write(NetworkWriter& w) const = 0;
    virtual void Write(MeasuringWriter& w) const = 0;
    virtual void Write(WireDescriber& w) const = 0;
    // Reads into a staging slot; Commit stores it (so a malformed update changes nothing).
    virtual void ReadStaged(NetworkReader& r) = 0;
    virtual void Commit(bool runHook) = 0;
    virtual void DropStaged() = 0;

protected:
    SyncFieldBase(NetworkedComponent* owner, std::type_index level, FieldAudience audience);
    // After a local write that changed the value.
    bool ShouldMarkDirty() const;
    bool ShouldRunHookOnWrite() const;
    void MarkDirty();

private:
    NetworkedComponent* _owner;
    std::uint64_t _bit = 0;
    FieldAudience _audience;
};

template <class T>
class SyncField final : public SyncFieldBase {
public:
    using Hook = std::function<void(const T& previous, const T& current)>;

    template <class Owner>
    explicit SyncField(Owner* owner, T initial = T{}, FieldAudience audience = FieldAudience::Everyone)
        : SyncFieldBase(owner, std::type_index(typeid(Owner)), audience), _value(std::move(initial)) {}
    template <class Owner, class R, class A, class B>
    SyncField(Owner* owner, T initial, R (Owner::*hook)(A, B), FieldAudience audience = FieldAudience::Everyone)
        : SyncField(owner, std::move(initial), audience) {
        _hook = [owner, hook](const T& previous, const T& current) { (owner->*hook)(previous, current); };
    }

    const T& get() const { return _value; }
    operator const T&() const { return _value; }
    const T* operator->() const { return &_value; }
    SyncField& operator=(const T& value) {
        Set(value);
        return *this;
    }
    void Set(T value) {
        if (_value == value) return;
        T previous = std::exchange(_value, std::move(value));
        if (ShouldMarkDirty()) MarkDirty();
        if (_hook && ShouldRunHookOnWrite()) _hook(previous, _value);
    }
    // Edits a copy in place and stores it (for containers).
    template <class F>
    void Mutate(F&& edit) {
        T copy = _value;
        edit(copy);
        Set(std::move(copy));
    }

    void Write(NetworkWriter& w) const override { w.Field(_value); }
    void Write(MeasuringWriter& w) const override { w.Field(_value); }
    void Write(WireDescriber& w) const override { w.Field(_value); }
    void ReadStaged(NetworkReader& r) override {
        T incoming{};
        r.Field(incoming);
        _staged = std::move(incoming);
    }
    void Commit(bool runHook) override {
        if (!_staged.has_value()) return;
        if (*_staged == _value) {
            _staged.reset();
            return;
        }
        T previous = std::move(_value);
        _value = std::move(*_staged);
        _staged.reset();
        if (runHook && _hook) _hook(previous, _value);
    }
    void DropStaged() override { _staged.reset(); }

private:
    T _value;
    std::optional<T> _staged;
    Hook _hook;
};

}  // namespace qs::net
