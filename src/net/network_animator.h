// Replicates an animator's parameters (float, integer, bool) and triggers. The server sets
// parameters; they reach clients as a synchronised field. A trigger fired (or reset) on the
// server is fired (or reset) on every copy; the owner of an object with `clientAuthority` (a
// player) may fire and reset triggers too: it does so at once, the server does the same and
// passes it on to all other copies.
// The object's Animator (found in its children at wake-up, or set) receives both; other local
// listeners can use `parameterChanged`, `triggered` and `triggerReset`.
#pragma once

#include "engine/animation/animator.h"
#include "engine/event.h"
#include "engine/object.h"
#include "net/networked_component.h"

#include <map>
#include <string>
#include <variant>

namespace qs::net {

using AnimatorValue = std::variant<float, std::int32_t, bool>;

struct AnimatorParameters {
    std::map<std::string, AnimatorValue> values;
    bool operator==(const AnimatorParameters&) const = default;
};
inline constexpr std::size_t MAX_ANIMATOR_PARAMETERS = 256;
// u16 count, then per parameter its name, a u8 kind (the variant's index) and the value.
template <class S, WireOf<AnimatorParameters> V>
void Serialize(S& s, V& p) {
    auto count = static_cast<std::uint16_t>(p.values.size());
    s.Number(count);
    if constexpr (S::WRITING) {
        for (const auto& [name, value] : p.values) {
            s.String(name);
            const auto kind = static_cast<std::uint8_t>(value.index());
            s.Number(kind);
            std::visit([&](const auto& v) { s.Field(v); }, value);
        }
    } else {
        p.values.clear();
        if (count > MAX_ANIMATOR_PARAMETERS) s.Fail("too many animator parameters");
        for (std::uint16_t i = 0; i < count && s.ok(); ++i) {
            std::string name;
            std::uint8_t kind = 0;
            s.String(name);
            s.Number(kind);
            AnimatorValue& value = p.values[name];
            switch (kind) {
            case 0: value.template emplace<float>(), s.Field(std::get<float>(value)); break;
            case 1: value.template emplace<std::int32_t>(), s.Field(std::get<std::int32_t>(value)); break;
            case 2: value.template emplace<bool>(), s.Field(std::get<bool>(value)); break;
            default: s.Fail("unknown animator parameter kind");
            }
        }
    }
}

class NetworkAnimator : public NetworkedComponent {
public:
    static constexpr std::size_t MAX_PARAMETERS = MAX_ANIMATOR_PARAMETERS;
    bool clientAuthority = false;  // the owner may fire triggers
    Handle<Animator> animator;     // driven by the replicated parameters and triggers

    NetworkAnimator() { syncInterval = 0.05f; }

    // Server (a client write changes only its own copy).
    void SetFloat(const std::string& name, float value) { Set(name, value); }
    void SetInteger(const std::string& name, std::int32_t value) { Set(name, value); }
    void SetBool(const std::string& name, bool value) { Set(name, value); }
    float GetFloat(const std::string& name) const;
    std::int32_t GetInteger(const std::string& name) const;
    bool GetBool(const std::string& name) const;
    // Server, or the owning client with clientAuthority.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);

    Event<const std::string&> parameterChanged;
    Event<const std::string&> triggered;
    Event<const std::string&> triggerReset;

    void Awake() override;
    const RemoteCallTable* RemoteCalls() const override;
    void CmdSetTrigger(const CallContext& call, std::string name);
    void RpcSetTrigger(std::string name);
    void CmdResetTrigger(const CallContext& call, std::string name);
    void RpcResetTrigger(std::string name);

private:
    void Set(const std::string& name, AnimatorValue value);
    void ParameterChanged(const std::string& name);
    void Fire(const std::string& name);
    void Reset(const std::string& name);
    bool OwnerMayChangeTriggers() const { return isClient() && isOwned() && clientAuthority; }
    void OnParametersChanged(const AnimatorParameters& previous, const AnimatorParameters& current);
    template <class T>
    T Get(const std::string& name) const {
        auto it = _parameters->values.find(name);
        if (it == _parameters->values.end()) return T{};
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return T{};
    }

    SyncField<AnimatorParameters> _parameters{this, {}, &NetworkAnimator::OnParametersChanged};
};

}  // namespace qs::net
