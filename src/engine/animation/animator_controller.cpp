#include "engine/animation/animator_controller.h"

#include "engine/animation/animator.h"
#include "engine/json_float.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace qs {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

AnimatorParameterType ParseType(const std::string& t) {
    if (t == "float") return AnimatorParameterType::Float;
    if (t == "int") return AnimatorParameterType::Int;
    if (t == "bool") return AnimatorParameterType::Bool;
    if (t == "trigger") return AnimatorParameterType::Trigger;
    Fail("unknown parameter type \"" + t + "\"");
}

ConditionMode ParseMode(const std::string& m) {
    if (m == "if") return ConditionMode::If;
    if (m == "ifNot") return ConditionMode::IfNot;
    if (m == "greater") return ConditionMode::Greater;
    if (m == "less") return ConditionMode::Less;
    if (m == "equals") return ConditionMode::Equals;
    if (m == "notEqual") return ConditionMode::NotEqual;
    Fail("unknown condition mode \"" + m + "\"");
}

float Finite(const nlohmann::json& j, const char* key, float fallback) {
    if (!j.contains(key)) return fallback;
    constexpr double LIMIT = std::numeric_limits<float>::max();
    const auto v = JsonNumber(j.at(key), -LIMIT, LIMIT);
    if (!v) Fail(std::string("\"") + key + "\" is not a finite number of float range");
    return static_cast<float>(*v);
}

}  // namespace

int AnimatorLayer::FindState(const std::string& stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(int id) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string& error) {
    try {
        auto c = std::make_shared<AnimatorController>();
        c->name = j.value("name", std::string());
        for (const auto& p : j.value("parameters", nlohmann::json::array())) {
            AnimatorParameter param;
            param.name = p.at("name").get<std::string>();
            param.id = Animator::StringToHash(param.name);
            param.type = ParseType(p.value("type", std::string("float")));
            if (p.contains("default")) {
                const auto& d = p.at("default");
                // Parameters are all stored as floats, so true becomes 1 and false 0, matching
                // what SetBool writes.
                param.defaultValue = d.is_boolean() ? (d.get<bool>() ? 1.0f : 0.0f) : Finite(p, "default", 0);
            }
            // Compares ids, not names, so two names with the same hash are refused too;
            // FindParameter could only ever reach the first of them.
            if (c->FindParameter(param.id) >= 0) Fail("parameter \"" + param.name + "\" is declared twice");
            c->parameters.push_back(param);
        }
        const auto& layers = j.at("layers");
        if (!layers.is_array() || layers.empty()) Fail("a controller needs at least one layer");
        for (const auto& l : layers) {
            AnimatorLayer layer;
            layer.name = l.value("name", std::string("Base Layer"));
            for (const auto& s : l.at("states")) {
                AnimatorState state;
                state.name = s.at("name").get<std::string>();
                state.length = Finite(s, "length", 1);
                state.speed = Finite(s, "speed", 1);
                state.loop = s.value("loop", false);
                // Animator divides by the length and takes remainders with it, so it must be above
                // zero.
                if (state.length <= 0) Fail("state \"" + state.name + "\" has a clip length of 0 or less");
                if (layer.FindState(state.name) >= 0) Fail("state \"" + state.name + "\" is declared twice");
                for (const auto& e : s.value("events", nlohmann::json::array()))
                    state.events.push_back({Finite(e, "time", 0), e.at("function").get<std::string>()});
                // Animator fires events in list order, so they are sorted by time; the stable sort
                // keeps events at the same time in file order.
                std::stable_sort(state.events.begin(), state.events.end(),
                                 [](const auto& a, const auto& b) { return a.time < b.time; });
                layer.states.push_back(std::move(state));
            }
            // Must come before front() below, which needs at least one state; Animator also relies
            // on every layer having a current state.
            if (layer.states.empty()) Fail("layer \"" + layer.name + "\" has no states");
            std::string def = l.value("default", layer.states.front().name);
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0) Fail("default state \"" + def + "\" is not a state of layer \"" + layer.name + "\"");
            std::vector<AnimatorTransition> fromAny, fromState;
            for (const auto& t : l.value("transitions", nlohmann::json::array())) {
                AnimatorTransition tr;
                std::string from = t.at("from").get<std::string>(), to = t.at("to").get<std::string>();
                // -1 stands for any state but is also what FindState returns for an unknown name,
                // so the check below looks at the name as well. "Any" is therefore reserved: as a
                // source it never means a state of that name.
                tr.from = from == "Any" ? -1 : layer.FindState(from);
                tr.to = layer.FindState(to);
                if (from != "Any" && tr.from < 0) Fail("transition from unknown state \"" + from + "\"");
                if (tr.to < 0) Fail("transition to unknown state \"" + to + "\"");
                // A missing or null exit time leaves the field unset, so the conditions alone
                // decide.
                if (t.contains("exitTime") && !t.at("exitTime").is_null()) tr.exitTime = Finite(t, "exitTime", 1);
                for (const auto& cond : t.value("conditions", nlohmann::json::array())) {
                    TransitionCondition tc;
                    std::string pname = cond.at("parameter").get<std::string>();
                    // The index is into the parameter list, whose order Animator copies for its
                    // values, so Holds can read the value directly.
                    tc.parameter = c->FindParameter(Animator::StringToHash(pname));
                    if (tc.parameter < 0) Fail("condition on unknown parameter \"" + pname + "\"");
                    tc.mode = ParseMode(cond.value("mode", std::string("if")));
                    tc.threshold = Finite(cond, "threshold", 0);
                    tr.conditions.push_back(tc);
                }
                // Such a transition would hold in every frame and leave its source state at once.
                if (tr.conditions.empty() && !tr.exitTime)
                    Fail("transition \"" + from + "\" -> \"" + to + "\" has neither conditions nor an exit time");
                (tr.from < 0 ? fromAny : fromState).push_back(std::move(tr));
            }
            // Animator takes the first transition that holds, so putting those from any state in
            // front gives them priority. Idle to Walk followed by Any to Hit in the file becomes
            // Any to Hit, then Idle to Walk; within each group the file order stays.
            layer.transitions = std::move(fromAny);
            layer.transitions.insert(layer.transitions.end(), fromState.begin(), fromState.end());
            c->layers.push_back(std::move(layer));
        }
        error.clear();
        return c;
    } catch (const std::exception& e) {
        // Missing keys and wrong types reported by the JSON library arrive here too, along with
        // the messages from Fail.
        error = e.what();
        return nullptr;
    }
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    // With exceptions switched off, a syntax error gives a discarded value, which is tested next.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = path + " is not valid JSON";
        return nullptr;
    }
    auto c = FromJson(j, error);
    if (!c) error = path + ": " + error;
    return c;
}

}  // namespace qs
