// The local player's frame after the death and respawn checks: swimming puts the hand item away,
// the upper body and the camera follow the look, the screen flash fades, the target's life bar
// is kept up to date, and the buttons and keys of the voxel world's input are turned into
// attacks, throws, item choices and the walk animation.
#include "engine/animation/animator.h"
#include "engine/input/input_state.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "game/player/network_player.h"
#include "net/network_animator.h"
#include "voxel/input_controller.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qs::game {

using voxel::InputButtonNames;

namespace {

// The rotation that turning about an object's own axes by `degrees` gives (as Transform::Rotate):
// about y, then x, then z.
glm::quat EulerRotation(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

}  // namespace

void NetworkPlayer::LocalFrame() {
    CheckSwimming();
    FollowLook();
    FadeFlash();
    ShowTargetDamageIndicator();
    ManageInput();
    if (thisAnimator && thisAnimator->HasParameter(Animator::StringToHash("Speed")))
        thisAnimator->SetFloat("Speed", sprint * inpVer);
}

void NetworkPlayer::CheckSwimming() {
    if (!VPFPP) return;
    const bool swimming = VPFPP->isSwimming() || VPFPP->isUnderWater();
    if (swimming == isSwimming) return;
    isSwimming = swimming;
    if (thisAnimator && thisAnimator->HasParameter(Animator::StringToHash("Swimming")))
        thisAnimator->SetBool("Swimming", swimming);
    UnSelectItem();
}

void NetworkPlayer::FollowLook() {
    if (!cam) return;
    if (spine) {
        spine->SetRotation(cam->rotation() * EulerRotation(spineAdjustment) * glm::inverse(EulerRotation(spineRigAdjustment)));
        if (spineRotationSync && spineRotationSync != spine) spineRotationSync->SetRotation(spine->rotation());
    }
    // An arrow leaves the bow in the hand but flies where the crosshair points, whatever way the
    // rig holds the hand.
    if (arrowDirTransform) arrowDirTransform->SetRotation(cam->rotation());
    if (!cameraAnchor || !cameraRotationAnchor) return;
    // The camera swings about its pivot with the look. A mount under the pivot has already swung
    // with it, so its resting offset is taken; turning the swung one again would turn it twice.
    glm::vec3 offset = cameraAnchor->position() - cameraRotationAnchor->position();
    if (cameraAnchor->IsChildOf(*cameraRotationAnchor)) offset = glm::inverse(cameraRotationAnchor->rotation()) * offset;
    cam->SetPosition(cameraRotationAnchor->position() + cam->rotation() * offset);
}

bool NetworkPlayer::PointerOverUi() {
    // A pointer held for mouse look points at nothing: it stands still wherever it last was.
    if (runtime().Static<InputState>().cursorLocked) return false;
    const ui::EventSystem* events = ui::EventSystem::Current(runtime());
    return events && events->IsPointerOverGameObject();
}

void NetworkPlayer::ManageInput() {
    voxel::InputController* input = env ? env->input() : nullptr;
    if (!input || !input->enabled) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    const InputState& keys = runtime().Static<InputState>();
    if (keys.GetKeyDown(Key::Z)) UnSelectItem();
    SelectQuickItemByKey(*input);
    inpVer = std::isfinite(input->verticalAxis) ? input->verticalAxis : 0;
    const bool run = keys.GetKey(Key::LeftShift) || input->GetButton(InputButtonNames::LeftShift) ||
                     input->GetButtonDown(InputButtonNames::LeftShift);
    if (run) {
        if (sprint < 1) sprint += dt;
    } else if (sprint > 0.5f) {
        sprint -= dt;
    }
    if (input->GetButtonDown(InputButtonNames::Jump) && thisNetworkAnimator) thisNetworkAnimator->SetTrigger("Jump");
    if (PointerOverUi()) return;
    // The wheel over a panel scrolls the panel, so it chooses items only out here.
    StepSelectedItem(input->mouseScrollWheel);
    if (input->GetButtonDown(InputButtonNames::Button1)) ExecutePrimaryAttack();
    if (input->GetButtonDown(InputButtonNames::Button2)) ThrowCurrentItem();
    if (input->GetButtonDown(InputButtonNames::Destroy)) ExecuteEntityRaycast(true);
}

void NetworkPlayer::SelectQuickItemByKey(const voxel::InputController& input) {
    if (!VPPlayer) return;
    constexpr int first = static_cast<int>(InputButtonNames::Custom1);
    for (int slot = 0; slot < QUICK_SLOT_KEYS; ++slot) {
        if (!input.GetButtonDown(static_cast<InputButtonNames>(first + slot))) continue;
        // A quick item that has run out is no longer in the inventory: the key then does nothing.
        const int index = VPPlayer->IndexOf(VPPlayer->QuickItem(slot));
        if (index >= 0) VPPlayer->SetSelectedItemIndex(index);
        return;
    }
}

void NetworkPlayer::StepSelectedItem(float scroll) {
    if (!VPPlayer || !std::isfinite(scroll) || scroll == 0) return;
    const int n = VPPlayer->count();
    if (n == 0) return;
    // Up (positive) goes back through the inventory, down goes on; both wrap around. From an
    // empty hand the first step lands on the first or the last entry.
    const int steps = std::max(1, static_cast<int>(std::lround(std::min(std::abs(scroll), 100.0f))));
    const int direction = scroll > 0 ? -1 : 1;
    int index = VPPlayer->selectedItemIndex();
    if (index < 0) index = direction > 0 ? -1 : n;
    index = ((index + direction * steps) % n + n) % n;
    VPPlayer->SetSelectedItemIndex(index);
}

}  // namespace qs::game
