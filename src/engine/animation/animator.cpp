#include "engine/animation/animator.h"

#include "engine/animation/animation_event_receiver.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/runtime.h"

#include <cmath>

namespace qs {

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended, which would change the hash
        // where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    _controller = std::move(controller);
    // Values and layer states are indexed by the old controller's order, so none are carried over.
    _values.clear();
    _layers.clear();
    if (!_controller) return;
    for (const auto& p : _controller->parameters) _values.push_back(p.defaultValue);
    for (std::size_t i = 0; i < _controller->layers.size(); ++i) {
        _layers.push_back({});
        Enter(static_cast<int>(i), _controller->layers[i].defaultState);
    }
    ++_version;
}

// A null `op` makes the lookup silent, as the getters and HasParameter need; the setters pass
// their name for the warning.
int Animator::Index(int id, const char* op) const {
    int i = _controller ? _controller->FindParameter(id) : -1;
    if (i < 0 && op)
        runtime().log().Warning("Animator.{} on {}: no parameter with id {}", op, gameObject().name(), id);
    return i;
}

bool Animator::HasParameter(int id) const { return Index(id, nullptr) >= 0; }

void Animator::SetFloat(int id, float value) {
    int i = Index(id, "SetFloat");
    // A NaN differs from itself, so it would count as a change on every call.
    if (i < 0 || !std::isfinite(value)) return;
    if (_values[i] != value) ++_version;
    _values[i] = value;
}

void Animator::SetInteger(int id, int value) {
    int i = Index(id, "SetInteger");
    if (i < 0) return;
    if (_values[i] != static_cast<float>(value)) ++_version;
    _values[i] = static_cast<float>(value);
}

void Animator::SetBool(int id, bool value) {
    int i = Index(id, "SetBool");
    if (i < 0) return;
    float v = value ? 1.0f : 0.0f;
    if (_values[i] != v) ++_version;
    _values[i] = v;
}

// The trigger stays at 1 until a transition that uses it is taken or ResetTrigger clears it.
void Animator::SetTrigger(int id) {
    int i = Index(id, "SetTrigger");
    if (i < 0) return;
    _values[i] = 1;
    ++_version;
}

void Animator::ResetTrigger(int id) {
    int i = Index(id, "ResetTrigger");
    if (i < 0) return;
    _values[i] = 0;
    ++_version;
}

float Animator::GetFloat(int id) const {
    int i = Index(id, nullptr);
    return i < 0 ? 0.0f : _values[i];
}
// Rounds to the nearest whole number, so a float parameter of 2.6 reads as 3.
int Animator::GetInteger(int id) const { return static_cast<int>(std::lround(GetFloat(id))); }
bool Animator::GetBool(int id) const { return GetFloat(id) != 0.0f; }
float Animator::ParameterValue(int index) const {
    return index >= 0 && index < static_cast<int>(_values.size()) ? _values[index] : 0.0f;
}

int Animator::GetLayerIndex(std::string_view name) const {
    if (!_controller) return -1;
    for (std::size_t i = 0; i < _controller->layers.size(); ++i)
        if (_controller->layers[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string Animator::GetCurrentStateName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return _controller->layers[layer].states[_layers[layer].state].name;
}

float Animator::GetCurrentNormalizedTime(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    const auto& st = _controller->layers[layer].states[_layers[layer].state];
    // The stored time is not wrapped, so a looping 2-second clip gives 1.25 after 2.5 seconds.
    return _layers[layer].time / st.length;
}

bool Animator::Play(std::string_view state, int layer) {
    if (layer < 0 || layer >= layerCount()) return false;
    int s = _controller->layers[layer].FindState(std::string(state));
    if (s < 0) return false;
    Enter(layer, s);
    return true;
}

// Restarts the state even when it is already current, and marks events at time 0 as due in the
// next Advance.
void Animator::Enter(int layer, int state) {
    _layers[layer].state = state;
    _layers[layer].time = 0;
    _layers[layer].entered = true;
}

bool Animator::Holds(const AnimatorTransition& t, const LayerState& ls) const {
    if (t.from >= 0 && t.from != ls.state) return false;
    if (t.from < 0 && t.to == ls.state) return false;  // an any-state transition never re-enters its target
    // Conditions are joined by "and"; an empty list holds, leaving the exit time in Advance to
    // decide.
    for (const auto& c : t.conditions) {
        float v = _values[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If: ok = v != 0; break;
            case ConditionMode::IfNot: ok = v == 0; break;
            case ConditionMode::Greater: ok = v > c.threshold; break;
            case ConditionMode::Less: ok = v < c.threshold; break;
            case ConditionMode::Equals: ok = v == c.threshold; break;
            case ConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Fire(const std::string& function) {
    if (!fireEvents) return;
    bool handled = false;
    std::vector<Handle<Component>> targets;
    for (const auto& c : gameObject().components())
        if (dynamic_cast<AnimationEventReceiver*>(c.get()) && !c->isDestroyed()) targets.emplace_back(c.get());
    for (auto& h : targets) {
        Component* c = h.Get();
        if (!c || c->isDestroyed()) continue;
        auto* r = dynamic_cast<AnimationEventReceiver*>(c);
        runtime().Guard(*c, function.c_str(), [&] { handled |= r->ReceiveAnimationEvent(function); });
    }
    if (!handled && _unhandled.insert(function).second)
        runtime().log().Warning("AnimationEvent '{}' on {} has no receiver", function, gameObject().name());
}

void Animator::Advance(float dt) {
    // Written as a negated test so that NaN is refused along with negative steps.
    if (!_controller || !(dt >= 0)) return;
    for (int l = 0; l < layerCount(); ++l) {
        const AnimatorLayer& layer = _controller->layers[l];
        LayerState& ls = _layers[l];
        // Take at most one transition per frame, the first that holds.
        for (const auto& t : layer.transitions) {
            if (!Holds(t, ls)) continue;
            // The exit time is a share of the clip, measured before this frame's step: 0.9 of a
            // 2-second clip is reached at 1.8 seconds. Until then the transition is passed over
            // with its triggers still set, and later ones may be taken instead.
            if (t.exitTime) {
                const AnimatorState& from = layer.states[ls.state];
                if (ls.time / from.length < *t.exitTime) continue;
            }
            // Layers share the parameter values, so a later layer sees the trigger already
            // cleared.
            for (const auto& c : t.conditions)
                if (_controller->parameters[c.parameter].type == AnimatorParameterType::Trigger) _values[c.parameter] = 0;
            Enter(l, t.to);
            break;
        }
        const AnimatorState& st = layer.states[ls.state];
        float before = ls.time;
        float step = dt * speed * st.speed;
        float after = before + step;
        // Events in (before, after], plus those at 0 on entry; a looping clip fires them every round.
        auto fireBetween = [&](float lo, float hi, bool includeLo) {
            for (const auto& e : st.events)
                if ((includeLo ? e.time >= lo : e.time > lo) && e.time <= hi) Fire(e.function);
        };
        // A handler may call Play, so the state is remembered to notice a switch made while events
        // fire.
        int stateBefore = ls.state;
        if (st.loop) {
            float lo = std::fmod(before, st.length);
            float remaining = step;
            bool first = ls.entered;
            int rounds = 0;
            // Caps the passes that fire events at 16 for a huge step; the time still moves on by
            // the whole step.
            while (rounds++ < 16 && ls.state == stateBefore) {
                float hi = lo + remaining;
                if (hi < st.length) {
                    fireBetween(lo, hi, first);
                    break;
                }
                // With a 1-second clip at 0.9 and a step of 0.3, this fires events in (0.9, 1.0],
                // then the next round fires those from 0 to 0.2, both ends included.
                fireBetween(lo, st.length, first);
                remaining = hi - st.length;
                lo = 0;
                first = true;
                if (remaining <= 0) break;
            }
        } else if (before < st.length || ls.entered) {
            // Clamping to the length lets an event at the very end fire as the clip finishes;
            // later frames skip this branch.
            fireBetween(before, std::min(after, st.length), ls.entered);
        }
        // After a switch by a handler, the new state's zero time and entry flag must stand.
        if (ls.state == stateBefore) {
            ls.time = after;
            ls.entered = false;
        }
    }
}

void Animator::Update() { Advance(static_cast<float>(runtime().clock().deltaTime())); }

}  // namespace qs
