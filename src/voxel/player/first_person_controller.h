// The local player's first-person body: walks, runs, jumps and falls with a CharacterController
// on the same object, swims where the world holds water, turns with mouse look (yaw on this
// object, pitch on the camera pivot) while the pointer is locked, plays step, jump and landing
// sounds unless they are cancelled, and keeps the world's crosshair hit up to date.
// Input comes from the voxel world's input controller, or from `inputSource` when set.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/component.h"
#include "engine/render/material.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace qs {
class CharacterController;
}

namespace qs::voxel {

class InputController;

class FirstPersonController : public qs::Component {
public:
    // Movement (units, seconds).
    float walkSpeed = 5.0f;
    float runSpeed = 9.0f;
    float swimSpeed = 3.5f;
    float jumpSpeed = 7.0f;       // upward speed at take-off
    float gravity = 20.0f;        // units per second² in the air
    float waterGravity = 3.0f;    // sinking pull while swimming
    float swimUpSpeed = 3.0f;     // rise while jump is held in water
    float maxFallSpeed = 50.0f;
    float eyeHeight = 1.6f;       // camera pivot above the feet, for the under-water test
    float waistHeight = 0.9f;     // feet to the point that decides swimming
    // Flight (the Fly button switches it, Up and Down rise and sink, Left Shift flies faster) and
    // crouching (the Crouch button switches it: slower, the eye lower). Both speeds stay within
    // what the server lets a body move.
    bool canFly = true;
    float flySpeed = 5.0f;
    float flyFastSpeed = 9.0f;
    float crouchSpeed = 2.5f;
    float crouchEyeDrop = 0.5f;   // the camera pivot sinks this far while crouching
    // Look.
    float mouseSensitivity = 2.0f;  // degrees per unit of look delta
    float minPitch = -89.0f, maxPitch = 89.0f;  // degrees; negative looks up
    qs::Transform* cameraPivot = nullptr;  // pitched; the child named "Camera" when unset
    bool mouseLook = true;
    bool lockCursor = true;  // capture the pointer while this controller is on; Escape frees it, a click takes it again
    // Sounds.
    qs::AudioClipRef footstepSound, jumpSound, landSound, waterSound;
    float stepLength = 2.2f;  // units walked between footsteps
    bool cancelSound = false;  // silences steps, jumps and landings (menus, respawn)
    qs::AudioClipRef cancelBuildSound;  // a block that would not fit where it was aimed
    // Crosshair.
    bool showCrosshair = true;
    qs::Color crosshairColor{1, 1, 1, 0.8f};
    float crosshairSize = 0.03f;   // share of the screen height
    float crosshairRange = 30.0f;  // units the crosshair ray reaches

    InputController* inputSource = nullptr;

    bool isGrounded() const { return _grounded; }
    bool isRunning() const { return _running; }
    bool isSwimming() const { return _swimming; }
    bool isUnderWater() const { return _underWater; }
    bool isJumping() const { return _jumping; }
    bool isFlying() const { return _flying; }
    bool isCrouching() const { return _crouching; }
    void SetFlying(bool flying);
    void SetCrouching(bool crouching);
    const glm::vec3& velocity() const { return _velocity; }
    float pitch() const { return _pitch; }
    float yaw() const { return _yaw; }
    // Turns the body to face `yaw` degrees about the vertical. A rotation that other code writes
    // on the transform (respawn, start placement) is taken up the same way at the next frame, so
    // mouse look goes on from the new facing instead of writing the old one back.
    void SetYaw(float yaw);

    bool cursorLocked() const;
    void SetCursorLocked(bool locked);
    bool crosshairVisible() const { return showCrosshair && isActiveAndEnabled() && cursorLocked(); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Tells the player an action was refused (a block that would not fit).
    void PlayCancelSound() { Sound(cancelBuildSound); }

private:
    InputController* Input() const;
    void Look(float dx, float dy);
    void FollowOutsideTurn();
    void SwitchModes(const InputController& input);
    void ChangeEye(float drop);
    bool PointerOverUi() const;
    void Sound(const qs::AudioClipRef& clip);

    qs::CharacterController* _cc = nullptr;
    bool _grounded = false, _running = false, _swimming = false, _underWater = false, _jumping = false;
    bool _flying = false, _crouching = false;
    float _eyeDrop = 0;  // how far the camera pivot is lowered now
    glm::vec3 _velocity{0.0f};
    float _pitch = 0, _yaw = 0;
    glm::quat _writtenRotation{1, 0, 0, 0};  // the body's rotation as this controller last wrote it
    float _stepDistance = 0;
};

}  // namespace qs::voxel
