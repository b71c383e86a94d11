#include "voxel/player/first_person_controller.h"

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_effects.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "voxel/input_controller.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qs::voxel {

// An explicit source wins over the world's input. The result may be null, which Update treats like
// disabled input: gravity still acts, but nothing steers.
InputController* FirstPersonController::Input() const {
    if (inputSource) return inputSource;
    VoxelWorld* world = VoxelWorld::Instance(runtime());
    return world ? world->input() : nullptr;
}

bool FirstPersonController::PointerOverUi() const {
    const qs::ui::EventSystem* events = qs::ui::EventSystem::Current(runtime());
    return events && events->IsPointerOverGameObject();
}

bool FirstPersonController::cursorLocked() const { return runtime().Static<qs::InputState>().cursorLocked; }
void FirstPersonController::SetCursorLocked(bool locked) { runtime().Static<qs::InputState>().cursorLocked = locked; }

void FirstPersonController::Start() {
    _cc = GetComponent<qs::CharacterController>();
    if (!_cc) runtime().log().Warning("FirstPersonController on {} has no CharacterController", gameObject().name());
    if (!cameraPivot) cameraPivot = transform().Find("Camera");
    _yaw = transform().eulerAngles().y;
    _writtenRotation = transform().rotation();
    // The world's solid cells are what the body walks on.
    auto& physics = qs::PhysicsWorld::Of(runtime());
    // A voxel source that is already set is left in place, so this fills the gap only when there
    // is none.
    if (!physics.voxels())
        if (VoxelWorld* world = VoxelWorld::Instance(runtime())) physics.SetVoxels(world, world->LifeCell());
}

void FirstPersonController::OnEnable() {
    if (lockCursor) SetCursorLocked(true);
}

void FirstPersonController::OnDisable() {
    if (lockCursor) SetCursorLocked(false);
    _velocity = glm::vec3(0.0f);
    _running = false;
}

void FirstPersonController::SetYaw(float yaw) {
    if (!std::isfinite(yaw)) return;
    // fmod keeps the sign, so 725 becomes 5 and -370 becomes -10; the stored yaw is not forced
    // into 0 to 360.
    _yaw = std::fmod(yaw, 360.0f);
    transform().SetEulerAngles({0, _yaw, 0});
    _writtenRotation = transform().rotation();
}

void FirstPersonController::SetFlying(bool flying) {
    _flying = flying && canFly;
    if (_flying) _velocity.y = 0;
}

void FirstPersonController::SetCrouching(bool crouching) {
    _crouching = crouching;
    ChangeEye(crouching ? crouchEyeDrop : 0);
}

void FirstPersonController::ChangeEye(float drop) {
    if (cameraPivot && drop != _eyeDrop) cameraPivot->SetLocalPosition(cameraPivot->localPosition() + glm::vec3(0, _eyeDrop - drop, 0));
    _eyeDrop = drop;
}

void FirstPersonController::SwitchModes(const InputController& input) {
    if (input.GetButtonDown(InputButtonNames::Fly)) SetFlying(!_flying);
    if (input.GetButtonDown(InputButtonNames::Crouch)) SetCrouching(!_crouching);
}

// The dot product is the cosine of half the angle between the two rotations, so the limit ignores
// differences below about 0.16 degrees, which covers rounding.
void FirstPersonController::FollowOutsideTurn() {
    const glm::quat now = transform().rotation();
    // |dot| near 1: the same rotation (q and -q included), so nothing outside has turned the body.
    if (std::abs(glm::dot(now, _writtenRotation)) > 0.999999f) return;
    SetYaw(transform().eulerAngles().y);
}

void FirstPersonController::Look(float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    _yaw = std::fmod(_yaw + dx * mouseSensitivity, 360.0f);
    // A positive dy lowers the pitch and so looks up. Pitch goes to the pivot alone, which keeps
    // the body upright and its forward direction level.
    _pitch = std::clamp(_pitch - dy * mouseSensitivity, minPitch, maxPitch);
    transform().SetEulerAngles({0, _yaw, 0});
    _writtenRotation = transform().rotation();
    if (cameraPivot) cameraPivot->SetLocalEulerAngles({_pitch, 0, 0});
}

void FirstPersonController::Sound(const qs::AudioClipRef& clip) {
    if (cancelSound || !clip) return;
    qs::RenderEffects::Of(runtime()).PlaySoundAt(clip, transform().position());
}

void FirstPersonController::Update() {
    InputController* input = Input();
    float dt = static_cast<float>(runtime().clock().deltaTime());
    bool active = input && input->enabled;
    float moveX = active ? input->horizontalAxis : 0, moveY = active ? input->verticalAxis : 0;
    if (!std::isfinite(moveX)) moveX = 0;
    if (!std::isfinite(moveY)) moveY = 0;
    bool jumpDown = active && input->GetButtonDown(InputButtonNames::Jump);
    bool jumpHeld = active && (jumpDown || input->GetButton(InputButtonNames::Jump));
    bool runHeld = active && (input->GetButton(InputButtonNames::LeftShift) || input->GetButtonDown(InputButtonNames::LeftShift));

    // Escape gives the pointer back, so mouse motion stops turning the view; a click into the
    // window takes it again, unless it lands on the UI (that click is the UI's). The click that
    // takes the pointer does only that: it reads as held from here on, never as a new press.
    if (active && lockCursor) {
        if (input->GetButtonDown(InputButtonNames::Escape)) {
            SetCursorLocked(false);
        } else if (!cursorLocked() && input->GetButtonDown(InputButtonNames::Button1) && !PointerOverUi()) {
            SetCursorLocked(true);
            input->SetButton(InputButtonNames::Button1, InputButtonPressState::Pressed,
                             input->entry(InputButtonNames::Button1).pressStartTime);
        }
    }
    if (active) SwitchModes(*input);
    FollowOutsideTurn();
    if (active && mouseLook && cursorLocked()) Look(input->mouseX, input->mouseY);

    glm::vec3 feet = transform().position();
    auto& physics = qs::PhysicsWorld::Of(runtime());
    _swimming = physics.IsWater(qs::PhysicsWorld::CellOf(feet + glm::vec3(0, waistHeight, 0)));
    glm::vec3 eye = cameraPivot ? cameraPivot->position() : feet + glm::vec3(0, eyeHeight, 0);
    _underWater = physics.IsWater(qs::PhysicsWorld::CellOf(eye));

    if (!_cc || !_cc->isActiveAndEnabled() || dt <= 0) {
        // Held in place (the home chunk is not there yet): no fall builds up meanwhile.
        _velocity = glm::vec3(0.0f);
        _running = false;
        return;
    }

    glm::vec2 move(moveX, moveY);
    if (glm::length(move) > 1) move = glm::normalize(move);
    _running = runHeld && move.y > 0.1f && !_swimming && !_flying;
    float speed = _swimming ? swimSpeed : (_running ? runSpeed : walkSpeed);
    if (_crouching && !_swimming) speed = std::min(speed, crouchSpeed);
    if (_flying) speed = runHeld ? flyFastSpeed : flySpeed;
    glm::vec3 forward = transform().forward(), right = transform().right();
    forward.y = right.y = 0;
    if (glm::length(forward) > 1e-4f) forward = glm::normalize(forward);
    if (glm::length(right) > 1e-4f) right = glm::normalize(right);
    glm::vec3 wish = (right * move.x + forward * move.y) * speed;

    bool wasGrounded = _cc->isGrounded();
    float vy = _velocity.y;
    if (_flying) {
        const bool up = active && (jumpHeld || input->GetButton(InputButtonNames::Up) || input->GetButtonDown(InputButtonNames::Up));
        const bool down = active && (input->GetButton(InputButtonNames::Down) || input->GetButtonDown(InputButtonNames::Down));
        vy = (up ? speed : 0.0f) - (down ? speed : 0.0f);
        _jumping = false;
    } else if (_swimming) {
        vy = jumpHeld ? swimUpSpeed : std::max(vy - waterGravity * dt, -swimSpeed);
        _jumping = false;
    } else if (wasGrounded) {
        vy = -1.0f;  // keeps the body pressed to the ground over small drops
        _jumping = false;
        if (jumpDown) {
            vy = jumpSpeed;
            _jumping = true;
            Sound(jumpSound);
        }
    } else {
        vy = std::max(vy - gravity * dt, -maxFallSpeed);
    }

    std::uint8_t flags = _cc->Move(glm::vec3(wish.x, vy, wish.z) * dt);
    if ((flags & qs::COLLIDED_ABOVE) && vy > 0) vy = 0;
    _grounded = _cc->isGrounded();
    if (_grounded && vy < 0 && !_flying) vy = -1.0f;
    if (_grounded && !wasGrounded && _velocity.y < -3.0f) Sound(landSound);
    _velocity = glm::vec3(_cc->velocity().x, vy, _cc->velocity().z);

    if (_grounded && !_swimming) {
        _stepDistance += glm::length(glm::vec2(_cc->velocity().x, _cc->velocity().z)) * dt;
        if (_stepDistance >= stepLength) {
            _stepDistance = 0;
            Sound(footstepSound);
        }
    }

    if (VoxelWorld* world = VoxelWorld::Instance(runtime()))
        world->UpdateCrosshair(glm::dvec3(eye), cameraPivot ? cameraPivot->forward() : transform().forward(),
                               crosshairRange);
}

}  // namespace qs::voxel
