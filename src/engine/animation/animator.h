// Plays a model's state machine on one object, on server and clients alike: parameters by id
// (StringToHash of the name) or by name, one current state per layer advanced by game time,
// transitions taken as their conditions hold (consuming the triggers they use), and clip events
// dispatched by name to this object's AnimationEventReceiver components.
#pragma once

#include "engine/animation/animator_controller.h"
#include "engine/component.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class Animator : public Component {
public:
    bool applyRootMotion = true;  // movement from the clips; creatures and players switch it off
    float speed = 1;              // playback rate of every layer

    // Stable id of a parameter name (32-bit FNV-1a).
    static int StringToHash(std::string_view name);

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return _controller.get(); }

    void SetFloat(int id, float value);
    void SetInteger(int id, int value);
    void SetBool(int id, bool value);
    void SetTrigger(int id);
    void ResetTrigger(int id);
    float GetFloat(int id) const;
    int GetInteger(int id) const;
    bool GetBool(int id) const;
    bool HasParameter(int id) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    // Raw value of parameter `index` of the controller (for replication); bumps on every change.
    float ParameterValue(int index) const;
    std::uint64_t parameterVersion() const { return _version; }

    int layerCount() const { return static_cast<int>(_layers.size()); }
    int GetLayerIndex(std::string_view name) const;
    // Empty when the layer does not exist.
    std::string GetCurrentStateName(int layer) const;
    bool IsInState(int layer, std::string_view state) const { return GetCurrentStateName(layer) == state; }
    // Time in the current state as a share of its clip (1 = one full play).
    float GetCurrentNormalizedTime(int layer) const;
    // Jumps to a state at once (false when the layer or state does not exist).
    bool Play(std::string_view state, int layer = 0);

    // Off: clips fire no events (a model that only shows off its moves, as in the lobby).
    bool fireEvents = true;

    // Advances every layer by `dt` seconds; Update calls it with the frame's game time.
    void Advance(float dt);
    void Update() override;

private:
    struct LayerState {
        int state = 0;
        float time = 0;  // seconds in the state
        bool entered = true;  // events at time 0 are still due
    };
    int Index(int id, const char* op) const;
    void Enter(int layer, int state);
    void Fire(const std::string& function);
    bool Holds(const AnimatorTransition& t, const LayerState& ls) const;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<float> _values;
    std::vector<LayerState> _layers;
    std::set<std::string> _unhandled;  // event names already reported as having no receiver
    std::uint64_t _version = 0;
};

}  // namespace qs
