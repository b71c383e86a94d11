#include "client/models/view_model.h"

#include "client/gl/view_camera.h"
#include "client/models/model_library.h"
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/render/box_model.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qs::client {
namespace {

glm::quat Turn(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }
glm::quat Pitch(float degrees) { return Turn(degrees, {1, 0, 0}); }  // negative lifts +z toward +y
glm::quat Yaw(float degrees) { return Turn(degrees, {0, 1, 0}); }    // negative turns +z toward -x
glm::quat Roll(float degrees) { return Turn(degrees, {0, 0, 1}); }

float Smooth(float a, float b, float t) {
    const float x = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

glm::mat4 WorldMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()) * glm::scale(glm::mat4(1.0f), t.lossyScale());
}

glm::mat4 BoneRest(const ModelBone& b) {
    const glm::vec3 r = glm::radians(b.rotation);
    return glm::translate(glm::mat4(1.0f), b.position) * glm::mat4_cast(glm::quat(r));
}

constexpr float AIM_DISTANCE = 12;  // metres ahead where held weapons point
// The poses below are laid out for an arm's length; held this much farther out, the arm and what
// it holds take a smaller share of the picture.
constexpr float HELD_DISTANCE = 1.2f;

bool NameHas(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Progress (0..1) through the first attack or shot state on any layer; -1 when none plays.
float AttackProgress(const Animator* a) {
    if (!a) return -1;
    for (int layer = 0; layer < a->layerCount(); ++layer)
        if (NameHas(a->GetCurrentStateName(layer), "Attack")) return std::clamp(a->GetCurrentNormalizedTime(layer), 0.0f, 1.0f);
    return -1;
}

}  // namespace

ViewPose ViewModel::PoseFor(const ViewState& s) {
    ViewPose p;
    const float t = s.attack;
    const bool attacking = t >= 0;
    switch (s.kind) {
        case HeldKind::Hand:
        case HeldKind::OneHanded: {
            const bool blade = s.kind == HeldKind::OneHanded;
            // Wind up, strike across and down, come back.
            const float wind = attacking ? Smooth(0.0f, 0.3f, t) * (1 - Smooth(0.3f, 0.5f, t)) : 0;
            const float strike = attacking ? Smooth(0.3f, 0.5f, t) * (1 - Smooth(0.6f, 1.0f, t)) : 0;
            p.hand = glm::vec3(blade ? 0.30f : 0.32f, blade ? -0.27f : -0.31f, blade ? 0.55f : 0.66f) +
                     glm::vec3(-0.20f * strike, 0.07f * wind - 0.06f * strike, 0.14f * strike);
            const float lift = blade ? 40.0f : 25.0f;
            p.item = Yaw(-12.0f - 30.0f * strike) * Pitch(-lift - 25.0f * wind + 90.0f * strike) * Roll(-8.0f - 10.0f * strike);
            p.arm = glm::normalize(glm::vec3(-0.3f, 0.55f, 0.78f));
            break;
        }
        case HeldKind::Pistol:
        case HeldKind::Musket: {
            const bool pistol = s.kind == HeldKind::Pistol;
            // The shot kicks the weapon back and up at once, and it settles again.
            const float kick = attacking ? std::exp(-t * 7.0f) * Smooth(0.0f, 0.03f, t) : 0;
            p.hand = glm::vec3(pistol ? 0.22f : 0.18f, pistol ? -0.19f : -0.21f, pistol ? 0.45f : 0.38f) +
                     glm::vec3(0, 0.03f * kick, (pistol ? -0.07f : -0.1f) * kick);
            p.item = Yaw(pistol ? -3.0f : -2.0f) * Pitch(-2.0f - (pistol ? 25.0f : 32.0f) * kick);
            p.arm = glm::normalize(glm::vec3(-0.2f, 0.6f, 0.75f));
            break;
        }
        case HeldKind::Bow: {
            // Held drawn; a shot lets the string go, and the next arrow is nocked and drawn again.
            constexpr float HELD_DRAW = 0.9f;
            p.bowDraw = HELD_DRAW;
            p.arrowOnString = true;
            if (attacking) {
                p.bowDraw = t < 0.1f ? HELD_DRAW * (1 - t / 0.1f) : HELD_DRAW * Smooth(0.35f, 0.9f, t);
                p.arrowOnString = t >= 0.35f;
            }
            const float release = attacking ? std::exp(-t * 10.0f) : 0;
            // Out in front, turned and tilted so its curve shows; the hand draws the string back
            // toward the eye, and the arrow on it points at the crosshair.
            p.hand = glm::vec3(-0.06f, -0.06f, 0.80f + 0.03f * release);
            p.item = Yaw(-26.0f) * Roll(-16.0f);
            p.arm = glm::normalize(glm::vec3(-0.3f, 0.5f, 0.8f));
            break;
        }
    }
    const float walk = std::min(s.speed / 5.0f, 1.0f);
    p.hand += glm::vec3(std::sin(s.walkPhase) * 0.012f, -std::abs(std::cos(s.walkPhase)) * 0.016f, 0) * walk;
    p.hand.y -= (1 - std::clamp(s.raise, 0.0f, 1.0f)) * 0.35f;
    p.hand *= HELD_DISTANCE;
    return p;
}

HeldKind ViewModel::KindHeld(const Animator* a, const std::vector<const Renderer*>& held) const {
    static const int WEAPON = Animator::StringToHash("Weapon");
    const int weapon = a && a->HasParameter(WEAPON) ? a->GetInteger(WEAPON) : 0;
    switch (weapon) {
        case 1: return HeldKind::OneHanded;
        case 2: return HeldKind::Pistol;
        case 3: return HeldKind::Musket;
        case 4: return HeldKind::Bow;
        default: break;
    }
    for (const Renderer* r : held)
        if (r->model && r->model->name == "Bow") return HeldKind::Bow;
    return HeldKind::Hand;
}

void ViewModel::Collect(Runtime& runtime, const Renderer& body, const ViewCamera& camera, float dt, const Emit& emit) {
    if (!body.model) return;
    const BoxModel& model = *body.model;
    int arm = -1;
    for (std::size_t i = 0; i < model.bones.size(); ++i)
        if (NameHas(model.bones[i].name, "R UpperArm")) arm = static_cast<int>(i);
    Transform* hand = body.transform().FindDeep("Biped R Hand");
    std::vector<const Renderer*> held;
    if (hand)
        for (Renderer* r : hand->gameObject().GetComponentsInChildren<Renderer>(false))
            if (r->isVisible() && r->model && r->model->name != "Arrow") held.push_back(r);  // the bow's arrow is ours to place
    if (held != _lastHeld) _raise = 0;
    _lastHeld = held;
    _raise = std::min(1.0f, _raise + dt / 0.25f);

    const Animator* animator = body.gameObject().GetComponentInParent<Animator>();
    ViewState state;
    state.kind = KindHeld(animator, held);
    state.attack = AttackProgress(animator);
    static const int SPEED = Animator::StringToHash("Speed");
    state.speed = animator && animator->HasParameter(SPEED) ? std::abs(animator->GetFloat(SPEED)) * 8.0f : 0;
    _walkPhase = std::fmod(_walkPhase + state.speed * dt * 2.2f, 6.2831853f);
    state.walkPhase = _walkPhase;
    state.raise = _raise;
    const ViewPose pose = PoseFor(state);

    const glm::mat4 eye = glm::translate(glm::mat4(1.0f), camera.position) * glm::mat4_cast(camera.rotation);
    glm::vec3 armHand = pose.hand;  // where the arm's hand is: at the grip, or drawing a bow's string
    if (hand) {
        const glm::mat4 handWorld = eye * glm::translate(glm::mat4(1.0f), pose.hand) * glm::mat4_cast(pose.item);
        const glm::mat4 toHand = glm::inverse(WorldMatrix(*hand));
        for (const Renderer* r : held) {
            const glm::mat4 own = handWorld * toHand * WorldMatrix(r->transform());
            const bool bow = state.kind == HeldKind::Bow && r->model->name == "Bow";
            const ModelBox* string = nullptr;
            if (bow)
                for (const ModelBox& box : r->model->boxes)
                    if (box.size.y > 0.5f && box.size.x <= 0.015f) string = &box;
            for (const ModelBox& box : r->model->boxes) {
                if (&box == string) continue;
                const Transform* bone = box.bone >= 0 && box.bone < static_cast<int>(r->model->bones.size())
                                            ? r->transform().FindDeep(r->model->bones[box.bone].name)
                                            : nullptr;
                emit(r, box, bone ? handWorld * toHand * WorldMatrix(*bone) : own);
            }
            if (!string) continue;
            // The string drawn back to the nock, where the hand holds it: two strands from the tips.
            const glm::vec3 pull = string->center - glm::vec3(0, 0, 0.32f * pose.bowDraw);
            for (float tip : {1.0f, -1.0f}) {
                const glm::vec3 end = string->center + glm::vec3(0, tip * string->size.y * 0.5f, 0);
                const glm::vec3 along = end - pull;
                ModelBox strand = *string;
                strand.center = glm::vec3(0);
                strand.size.y = glm::length(along);
                const glm::mat4 place = glm::translate(glm::mat4(1.0f), (end + pull) * 0.5f) *
                                        glm::mat4_cast(glm::rotation(glm::vec3(0, 1, 0), glm::normalize(along)));
                emit(r, strand, own * place);
            }
            const glm::vec3 nock = glm::vec3(glm::inverse(eye) * own * glm::vec4(pull, 1.0f));
            armHand = nock + glm::vec3(0.02f, -0.05f, 0);
            if (!pose.arrowOnString) continue;
            if (!_arrow) _arrow = ModelLibrary::Of(runtime).Get(runtime, "Arrow");
            if (!_arrow) continue;
            // On the string, pointing where the arrow will fly: at what the crosshair covers.
            constexpr float ARROW_TAIL = -0.1f;  // the arrow model's nock, along its length
            const glm::vec3 aim = glm::normalize(glm::vec3(0, 0, AIM_DISTANCE) - nock);
            const glm::mat4 nocked = eye * glm::translate(glm::mat4(1.0f), nock) *
                                     glm::mat4_cast(glm::rotation(glm::vec3(0, 0, 1), aim)) *
                                     glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -ARROW_TAIL));
            for (const ModelBox& box : _arrow->boxes) emit(nullptr, box, nocked);
        }
    }
    if (arm < 0) return;
    // The shoulder sits behind and below the eye; only the forearm reaches into view.
    const glm::vec3 shoulder = armHand - pose.arm * ARM_LENGTH;
    const glm::mat4 armWorld =
        eye * glm::translate(glm::mat4(1.0f), shoulder) * glm::mat4_cast(glm::rotation(glm::vec3(0, -1, 0), pose.arm));
    for (const ModelBox& box : model.boxes) {
        // The arm's own boxes, and those of bones hanging from it, where they rest on it.
        glm::mat4 rest(1.0f);
        int b = box.bone;
        while (b >= 0 && b != arm) {
            rest = BoneRest(model.bones[b]) * rest;
            b = model.bones[b].parent;
        }
        if (b == arm) emit(&body, box, armWorld * rest);
    }
}

}  // namespace qs::client
