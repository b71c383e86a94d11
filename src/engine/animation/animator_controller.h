// The shared state machine of a model, from content: parameters with defaults, and layers of
// states (clip length, speed, looping, events at marked times) joined by transitions on
// triggers, bools, numbers and exit times. Read-only once loaded; many animators use one.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {

enum class AnimatorParameterType : std::uint8_t { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int id = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimationEventMark {
    float time = 0;        // seconds into the clip
    std::string function;  // handler name, e.g. "AttackHitEvent"
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds of the clip at speed 1
    float speed = 1;
    bool loop = false;
    std::vector<AnimationEventMark> events;  // sorted by time
};

enum class ConditionMode : std::uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
    int parameter = 0;  // index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1: from any state
    int to = 0;
    std::vector<TransitionCondition> conditions;
    std::optional<float> exitTime;  // normalized time of the source state it waits for
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones first, then in content order
    int FindState(const std::string& name) const;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(int id) const;
    // Builds a controller from its content description; on a malformed one, nothing and the
    // reason in `error`.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j, std::string& error);
    static std::shared_ptr<const AnimatorController> Load(const std::string& path, std::string& error);
};

}  // namespace qs
