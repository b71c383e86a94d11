#include "net/network_animator.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/replicated_object.h"

namespace qs::net {

const RemoteCallTable* NetworkAnimator::RemoteCalls() const {
    // excludeOwner is false because a trigger fired on the server has not yet played at the owner.
    // When the owner fired it, the command leaves that client out through SendRpcToOthers.
    static const RemoteCallTable table = RemoteCallTable::For<NetworkAnimator>(NetworkedComponent::RemoteCalls())
                                             .Command("CmdSetTrigger", &NetworkAnimator::CmdSetTrigger)
                                             .ClientRpc("RpcSetTrigger", &NetworkAnimator::RpcSetTrigger, {.excludeOwner = false})
                                             .Command("CmdResetTrigger", &NetworkAnimator::CmdResetTrigger)
                                             .ClientRpc("RpcResetTrigger", &NetworkAnimator::RpcResetTrigger, {.excludeOwner = false});
    return &table;
}

void NetworkAnimator::Awake() {
    if (!animator) animator = gameObject().GetComponentInChildren<Animator>(true);
}

void NetworkAnimator::ParameterChanged(const std::string& name) {
    if (Animator* a = animator.Get()) {
        auto it = _parameters->values.find(name);
        if (it != _parameters->values.end())
            std::visit([&](auto v) {
                using T = decltype(v);
                if constexpr (std::is_same_v<T, float>) a->SetFloat(name, v);
                else if constexpr (std::is_same_v<T, bool>) a->SetBool(name, v);
                else a->SetInteger(name, v);
            }, it->second);
    }
    parameterChanged(name);
}

void NetworkAnimator::Fire(const std::string& name) {
    if (Animator* a = animator.Get()) a->SetTrigger(name);
    triggered(name);
}

void NetworkAnimator::Reset(const std::string& name) {
    if (Animator* a = animator.Get()) a->ResetTrigger(name);
    triggerReset(name);
}

// A missing name, or one stored as another kind, reads as zero or false: after SetInteger("Speed",
// 3), GetFloat("Speed") gives 0.
float NetworkAnimator::GetFloat(const std::string& name) const { return Get<float>(name); }
std::int32_t NetworkAnimator::GetInteger(const std::string& name) const { return Get<std::int32_t>(name); }
bool NetworkAnimator::GetBool(const std::string& name) const { return Get<bool>(name); }

void NetworkAnimator::Set(const std::string& name, AnimatorValue value) {
    // At 256 entries a new name is ignored while an existing one can still change; ReadValue would
    // refuse a larger map.
    _parameters.Mutate([&](AnimatorParameters& p) {
        if (p.values.size() < MAX_PARAMETERS || p.values.count(name)) p.values[name] = value;
    });
    // A client's own write and a dedicated server's have no hook; the local animator still needs it.
    if (!(isServer() && isClient())) ParameterChanged(name);
}

// The field arrives as one whole map, so the changed names are found by comparison. A change of
// kind counts as well: integer 1 and float 1.0 are unequal.
void NetworkAnimator::OnParametersChanged(const AnimatorParameters& previous, const AnimatorParameters& current) {
    for (const auto& [name, value] : current.values) {
        auto it = previous.values.find(name);
        if (it == previous.values.end() || it->second != value) ParameterChanged(name);
    }
}

// The server branch comes first, so a host takes it even for an object it owns, and no command is
// sent.
void NetworkAnimator::SetTrigger(const std::string& name) {
    if (isServer()) {
        Fire(name);
        SendRpc(&NetworkAnimator::RpcSetTrigger, name);
        return;
    }
    if (OwnerMayChangeTriggers()) {
        Fire(name);
        SendCommand(&NetworkAnimator::CmdSetTrigger, name);
        return;
    }
    runtime().log().Warning("Trigger {} on {} ignored: only the server or an owner with authority fires triggers", name,
                            gameObject().name());
}

void NetworkAnimator::CmdSetTrigger(const CallContext& call, std::string name) {
    // The owner's check ran on the client, so the server tests its own copy of clientAuthority
    // before it plays or relays anything.
    if (!clientAuthority) {
        runtime().log().Warning("CmdSetTrigger {} refused: {} gives clients no trigger authority", name, gameObject().name());
        return;
    }
    Fire(name);
    // The owner has played it already, and so has this server copy.
    SendRpcToOthers(&call.from, &NetworkAnimator::RpcSetTrigger, name);
}

void NetworkAnimator::RpcSetTrigger(std::string name) {
    // On a host the server side has played it already.
    if (isServer()) return;
    Fire(name);
}

void NetworkAnimator::ResetTrigger(const std::string& name) {
    if (isServer()) {
        Reset(name);
        SendRpc(&NetworkAnimator::RpcResetTrigger, name);
        return;
    }
    if (OwnerMayChangeTriggers()) {
        Reset(name);
        SendCommand(&NetworkAnimator::CmdResetTrigger, name);
        return;
    }
    runtime().log().Warning("Trigger reset {} on {} ignored: only the server or an owner with authority resets triggers",
                            name, gameObject().name());
}

void NetworkAnimator::CmdResetTrigger(const CallContext& call, std::string name) {
    if (!clientAuthority) {
        runtime().log().Warning("CmdResetTrigger {} refused: {} gives clients no trigger authority", name, gameObject().name());
        return;
    }
    Reset(name);
    // The owner has reset it already, and so has this server copy.
    SendRpcToOthers(&call.from, &NetworkAnimator::RpcResetTrigger, name);
}

void NetworkAnimator::RpcResetTrigger(std::string name) {
    // On a host the server side has reset it already.
    if (isServer()) return;
    Reset(name);
}

}  // namespace qs::net
