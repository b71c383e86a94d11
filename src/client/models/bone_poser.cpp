#include "client/models/bone_poser.h"

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/render/renderer.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qs::client {
namespace {

bool Has(const std::string& text, const char* part) {
    const std::size_t n = std::char_traits<char>::length(part);
    if (n > text.size()) return false;
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == std::tolower(static_cast<unsigned char>(part[k]))) ++k;
        if (k == n) return true;
    }
    return false;
}

// Progress through the first state on any layer whose name holds one of `names`; -1 when none.
float StateProgress(const Animator& a, std::initializer_list<const char*> names, bool holdAtEnd) {
    // Lower layers win over higher ones. Time 1.25 gives 1 with holdAtEnd, for poses that must
    // last, and 0.25 without it, for repeating ones.
    for (int layer = 0; layer < a.layerCount(); ++layer) {
        const std::string state = a.GetCurrentStateName(layer);
        for (const char* n : names)
            if (Has(state, n)) {
                const float t = a.GetCurrentNormalizedTime(layer);
                return holdAtEnd ? std::clamp(t, 0.0f, 1.0f) : t - std::floor(t);
            }
    }
    return -1;
}

}  // namespace

glm::vec3 BonePoser::Offset(const std::string& bone, const Inputs& in) {
    glm::vec3 o(0.0f);
    const float walk = std::min(in.speed / 4.0f, 1.0f);
    const float swing = std::sin(in.phase) * 35.0f * walk;
    const bool left = Has(bone, " L ") || Has(bone, "Left") || Has(bone, "FL") || Has(bone, "BR");
    const float side = left ? 1.0f : -1.0f;

    if (Has(bone, "Thigh") || Has(bone, "Leg")) o.x += side * swing;
    if (Has(bone, "Calf")) o.x += std::max(0.0f, -side * swing) * 0.8f;  // the knee bends on the back swing
    if (Has(bone, "UpperArm")) o.x -= side * swing * 0.8f;
    if (Has(bone, "Tail")) o.y += std::sin(in.time * 3.0f + in.phase) * (10.0f + 20.0f * walk);
    if (Has(bone, "Wing")) o.z += side * std::sin(in.time * 14.0f) * 40.0f;
    if (Has(bone, "Claw")) o.y += side * std::sin(in.time * 2.0f) * 8.0f;

    if (in.attack >= 0) {
        // Wind up, then strike forward and down.
        const float strike = in.attack < 0.35f ? -in.attack / 0.35f : std::sin((in.attack - 0.35f) / 0.65f * glm::pi<float>());
        if (Has(bone, "R UpperArm") || Has(bone, "Right Arm")) o.x += strike < 0 ? strike * 60.0f : -strike * 110.0f;
        if (Has(bone, "Jaw")) o.x += std::sin(in.attack * glm::pi<float>()) * 35.0f;
        if (Has(bone, "Head") && !Has(bone, "Jaw")) o.x += std::sin(in.attack * glm::pi<float>()) * -15.0f;
    }
    if (Has(bone, "Lid")) {
        if (in.open >= 0) o.x -= in.open * 100.0f;
        else if (in.closing >= 0) o.x -= (1.0f - in.closing) * 100.0f;
    }
    const bool root = Has(bone, "Pelvis") || Has(bone, "Body") || Has(bone, "Root");
    if (in.hit >= 0 && (Has(bone, "Spine") || root)) o.x -= std::sin(in.hit * glm::pi<float>()) * 20.0f;
    if (in.swimming && root) o.x += 70.0f;
    if (in.death >= 0 && root) o.z += std::min(in.death * 1.6f, 1.0f) * 90.0f;  // falls onto its side
    return o;
}

void BonePoser::Pose(Renderer& renderer, float dt) {
    if (!renderer.model) return;
    State& s = _states[&renderer];
    s.renderer = &renderer;
    const glm::vec3 pos = renderer.transform().position();
    Inputs in;
    float measured = 0;
    if (s.seen && dt > 0) {
        const glm::vec3 d = pos - s.lastPosition;
        measured = std::sqrt(d.x * d.x + d.z * d.z) / dt;
    }
    s.lastPosition = pos;
    s.seen = true;
    in.speed = measured;
    Animator* animator = renderer.gameObject().GetComponentInParent<Animator>();
    if (animator) {
        static const int SPEED = Animator::StringToHash("Speed");
        // A copy of another player never hears its owner's "Speed": what it is seen to move counts too.
        if (animator->HasParameter(SPEED)) in.speed = std::max(animator->GetFloat(SPEED), measured);
        in.attack = StateProgress(*animator, {"Attack", "Shoot", "Strike", "Bite"}, false);
        in.hit = StateProgress(*animator, {"Hit", "Damage"}, true);
        in.death = StateProgress(*animator, {"Death", "Die", "Dead"}, true);
        in.swimming = StateProgress(*animator, {"Swim"}, false) >= 0;
        in.open = StateProgress(*animator, {"Open"}, true);
        in.closing = StateProgress(*animator, {"Close"}, true);
        if (in.hit >= 1) in.hit = -1;
    }
    in.speed = std::isfinite(in.speed) ? std::clamp(in.speed, 0.0f, 20.0f) : 0.0f;
    s.death = in.death;
    s.phase = std::fmod(s.phase + in.speed * dt * 2.2f, 2 * glm::pi<float>());
    s.time += dt;
    in.phase = s.phase;
    in.time = s.time;

    const BoxModel& m = *renderer.model;
    s.before.clear();
    for (const ModelBone& b : m.bones) {
        Transform* t = renderer.transform().FindDeep(b.name);
        if (!t) continue;
        s.before.emplace_back(t, t->localRotation());
        t->Rotate(Offset(b.name, in));
    }
}

void BonePoser::Restore(Renderer& renderer) {
    auto it = _states.find(&renderer);
    if (it == _states.end()) return;
    // Later bones first: a model naming one bone twice gets its first rotation back.
    for (auto b = it->second.before.rbegin(); b != it->second.before.rend(); ++b) b->first->SetLocalRotation(b->second);
    // Emptied so that a second Restore changes nothing.
    it->second.before.clear();
}

float BonePoser::DeathOf(const Renderer& renderer) const {
    auto it = _states.find(&renderer);
    return it == _states.end() ? -1.0f : it->second.death;
}

float BonePoser::Settle(const Renderer& renderer, float toGround, bool throughWater, float dt) {
    auto it = _states.find(&renderer);
    if (it == _states.end()) return 0;
    State& s = it->second;
    if (s.death < 0) {
        s.drop = s.fallSpeed = 0;
        return 0;
    }
    const float left = std::max(0.0f, toGround) - s.drop;  // negative: the ground rose (a block placed under it)
    if (left <= 0) {
        s.drop = std::max(0.0f, s.drop + left);
        s.fallSpeed = 0;
        return s.drop;
    }
    s.fallSpeed = throughWater ? SINK_SPEED : s.fallSpeed + 9.81f * dt;
    s.drop += std::min(left, s.fallSpeed * dt);
    return s.drop;
}

void BonePoser::Forget() {
    // States are keyed by address, so a stale one could pass its phase to a new renderer allocated
    // at the same place.
    for (auto it = _states.begin(); it != _states.end();) it = it->second.renderer ? std::next(it) : _states.erase(it);
}

}  // namespace qs::client
