/*
 * Resets the input state and advances it by a frame: old Up entries are retired before the source
 * writes, so a release it reports stays visible until the next Update.
 */
#include "voxel/input_controller.h"

namespace qs::voxel {

bool InputController::Initialize() {
    _buttons.fill({});
    horizontalAxis = verticalAxis = mouseX = mouseY = mouseScrollWheel = 0;
    isAxisInUse = false;
    screenPointerPosition = {0, 0, 0};
    return true;
}

void InputController::Update(float now) {
    for (auto& b : _buttons)
        if (b.pressState == InputButtonPressState::Up) b.pressState = InputButtonPressState::Idle;
    UpdateInputState(now);
    // Cleared after the source has written, so its axis values are dropped while button states
    // stay.
    if (!enabled) {
        horizontalAxis = verticalAxis = mouseX = mouseY = mouseScrollWheel = 0;
        isAxisInUse = false;
    }
}

bool InputController::anyKey() const {
    if (engineAnyKey) return true;
    for (const auto& b : _buttons)
        if (b.pressState != InputButtonPressState::Idle) return true;
    return false;
}

}  // namespace qs::voxel
