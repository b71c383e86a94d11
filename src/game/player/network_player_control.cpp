// The local player's frame after the death and respawn checks: swimming puts the hand item away,
// the upper body and the camera follow the look, the screen flash fades, the target's life bar
// is kept up to date, and the buttons and keys of the voxel world's input are turned into
// attacks, throws, item choices and the walk animation.
#include "engine/animation/animator.h"
#include "engine/input/input_state.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "game/player/network_player.h"
#include "voxel/input_controller.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "game/player/player_hud.h"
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
    if (_hud) _hud->FadeFlash(static_cast<float>(runtime().clock().deltaTime()));
    ShowTargetDamageIndicator();
    ManageInput();
    Animator* animator = _body.animator();
    if (animator && animator->HasParameter(Animator::StringToHash("Speed"))) animator->SetFloat("Speed", _sprint * _inpVer);
}

void NetworkPlayer::CheckSwimming() {
    voxel::FirstPersonController* fpc = _body.firstPerson();
    if (!fpc) return;
    const bool swimming = fpc->isSwimming() || fpc->isUnderWater();
    if (swimming == _swimming) return;
    _swimming = swimming;
    Animator* animator = _body.animator();
    if (animator && animator->HasParameter(Animator::StringToHash("Swimming"))) animator->SetBool("Swimming", swimming);
    UnSelectItem();
}

void NetworkPlayer::FollowLook() {
    Transform* cam = _body.camera();
    if (!cam) return;
    Transform* spine = _body.spine();
    Transform* spineRotationSync = _body.spineRotationSync();
    if (spine) {
        spine->SetRotation(cam->rotation() * EulerRotation(_hand.spineAdjustment()) *
                           glm::inverse(EulerRotation(_config.spineRigAdjustment)));
        if (spineRotationSync && spineRotationSync != spine) spineRotationSync->SetRotation(spine->rotation());
    }
    // An arrow leaves the bow in the hand but flies where the crosshair points, whatever way the
    // rig holds the hand.
    if (Transform* arrowDirTransform = _body.arrowDirTransform()) arrowDirTransform->SetRotation(cam->rotation());
    const Transform* cameraAnchor = _config.body.cameraAnchor;
    const Transform* cameraRotationAnchor = _config.body.cameraRotationAnchor;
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
    voxel::InputController* input = world() ? world()->input() : nullptr;
    if (!input || !input->enabled) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    const InputState& keys = runtime().Static<InputState>();
    if (keys.GetKeyDown(Key::Z)) UnSelectItem();
    SelectQuickItemByKey(*input);
    _inpVer = std::isfinite(input->verticalAxis) ? input->verticalAxis : 0;
    const bool run = keys.GetKey(Key::LeftShift) || input->GetButton(InputButtonNames::LeftShift) ||
                     input->GetButtonDown(InputButtonNames::LeftShift);
    if (run) {
        if (_sprint < 1) _sprint += dt;
    } else if (_sprint > 0.5f) {
        _sprint -= dt;
    }
    if (input->GetButtonDown(InputButtonNames::Jump)) _body.SetTrigger("Jump");
    ManageSheetKeys(*input, keys);
    if (input->GetButtonDown(InputButtonNames::ThrowItem)) ThrowCurrentItem();
    if (PointerOverUi()) return;
    // The wheel over a panel scrolls the panel, so it chooses items only out here.
    StepSelectedItem(input->mouseScrollWheel);
    if (input->GetButtonDown(InputButtonNames::Button1)) ExecutePrimaryAttack();
    // The second button builds with a block in hand; with anything else it throws, as G does.
    if (input->GetButtonDown(InputButtonNames::Button2)) {
        const voxel::PlayerInventory* own = inventory();
        const voxel::ItemDefinition* held = own ? own->GetSelectedItem().item : nullptr;
        if (held && held->category == voxel::ItemCategory::Voxel) Build();
        else ThrowCurrentItem();
    }
    if (input->GetButtonDown(InputButtonNames::Destroy)) ExecuteEntityRaycast(true);
}

void NetworkPlayer::SelectQuickItemByKey(const voxel::InputController& input) {
    voxel::PlayerInventory* own = inventory();
    if (!own) return;
    constexpr int first = static_cast<int>(InputButtonNames::Custom1);
    for (int slot = 0; slot < QUICK_SLOT_KEYS; ++slot) {
        if (!input.GetButtonDown(static_cast<InputButtonNames>(first + slot))) continue;
        // A quick item that has run out is no longer in the inventory: the key then does nothing.
        const int index = own->IndexOf(own->QuickItem(slot));
        if (index >= 0) own->SetSelectedItemIndex(index);
        return;
    }
}

void NetworkPlayer::StepSelectedItem(float scroll) {
    voxel::PlayerInventory* own = inventory();
    if (!own || !std::isfinite(scroll) || scroll == 0) return;
    const int n = own->count();
    if (n == 0) return;
    // Up (positive) goes back through the inventory, down goes on; both wrap around. From an
    // empty hand the first step lands on the first or the last entry.
    const int steps = std::max(1, static_cast<int>(std::lround(std::min(std::abs(scroll), 100.0f))));
    const int direction = scroll > 0 ? -1 : 1;
    int index = own->selectedItemIndex();
    if (index < 0) index = direction > 0 ? -1 : n;
    index = ((index + direction * steps) % n + n) % n;
    own->SetSelectedItemIndex(index);
}

}  // namespace qs::game
