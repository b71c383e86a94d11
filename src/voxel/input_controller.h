// The world's input state that the player and the HUD read every frame, whatever feeds it
// (keyboard and mouse, touch). Frame rule: at the start of each frame every Up entry turns Idle,
// then the implementation writes new input; Down and Pressed stay until it says otherwise. While
// switched off, movement, look and scroll read zero, and the implementation is still asked.
#pragma once

#include "voxel/input_button_names.h"

#include <glm/vec3.hpp>

#include <array>

namespace qs::voxel {

struct InputButtonEntry {
    InputButtonPressState pressState = InputButtonPressState::Idle;
    float pressStartTime = 0;  // seconds since start
};

class InputController {
public:
    virtual ~InputController() = default;

    // Answers whether the source is usable; the base resets the state.
    virtual bool Initialize();
    // One frame: the Up-to-Idle rule, UpdateInputState, then the switched-off clearing.
    void Update(float now);

    bool enabled = true;
    float horizontalAxis = 0, verticalAxis = 0;
    bool isAxisInUse = false;
    float mouseX = 0, mouseY = 0;  // look deltas this frame
    float mouseScrollWheel = 0;
    glm::vec3 screenPointerPosition{0, 0, 0};
    // The engine's own any-key test, set by whatever feeds raw devices.
    bool engineAnyKey = false;

    InputButtonEntry& entry(InputButtonNames b) { return _buttons[static_cast<int>(b)]; }
    const InputButtonEntry& entry(InputButtonNames b) const { return _buttons[static_cast<int>(b)]; }
    bool GetButtonDown(InputButtonNames b) const { return entry(b).pressState == InputButtonPressState::Down; }
    bool GetButton(InputButtonNames b) const { return entry(b).pressState == InputButtonPressState::Pressed; }
    bool GetButtonUp(InputButtonNames b) const { return entry(b).pressState == InputButtonPressState::Up; }
    bool anyKey() const;
    void SetButton(InputButtonNames b, InputButtonPressState state, float startTime) {
        entry(b) = {state, startTime};
    }

protected:
    virtual void UpdateInputState(float now) = 0;

private:
    std::array<InputButtonEntry, INPUT_BUTTON_COUNT> _buttons{};
};

}  // namespace qs::voxel
