#include "voxel/keyboard_mouse_input.h"

namespace qs::voxel {

KeyboardMouseInput::KeyboardMouseInput() : keyMap(DefaultKeyMap()) {}

std::map<InputButtonNames, std::vector<std::string>> KeyboardMouseInput::DefaultKeyMap() {
    using B = InputButtonNames;
    // As the console's key sheet ("/keys") tells the player.
    return {
        {B::Button1, {"Mouse0"}},   {B::Button2, {"Mouse1"}},       {B::MiddleButton, {"Mouse2"}},
        {B::Jump, {"Space"}},       {B::Up, {"Q"}},                 {B::Down, {"E"}},
        {B::LeftControl, {"LeftControl"}}, {B::LeftShift, {"LeftShift"}}, {B::LeftAlt, {"LeftAlt"}},
        {B::Build, {"B"}},          {B::Fly, {"F"}},                {B::Crouch, {"C"}},
        {B::Inventory, {"Tab"}},    {B::Light, {"L"}},              {B::ThrowItem, {"G"}},
        {B::Action, {"T"}},         {B::SeeThroughUp, {"O"}},       {B::SeeThroughDown, {"K"}},
        {B::Escape, {"Escape"}},    {B::DebugWindow, {"F2"}},       {B::Console, {"F1"}},
        {B::Rotate, {"Y"}},         {B::Destroy, {"X"}},
        // The number row chooses the quick items 1 to 9.
        {B::Custom1, {"1"}},        {B::Custom2, {"2"}},            {B::Custom3, {"3"}},
        {B::Custom4, {"4"}},        {B::Custom5, {"5"}},            {B::Custom6, {"6"}},
        {B::Custom7, {"7"}},        {B::Custom8, {"8"}},            {B::Custom9, {"9"}},
    };
}

void KeyboardMouseInput::UpdateInputState(float now) {
    for (const auto& [button, keys] : keyMap) {
        bool held = false;
        for (const auto& k : keys) held = held || IsHeld(k);
        InputButtonEntry& e = entry(button);
        // A press moves from Down, which lasts one update and stores its start time, to Pressed,
        // and a release gives Up. A key held for a single update goes straight from Down to Up.
        // Swapping between two keys of one button without a gap is no new press, because `held`
        // stays true.
        if (held) {
            if (e.pressState == InputButtonPressState::Idle || e.pressState == InputButtonPressState::Up)
                e = {InputButtonPressState::Down, now};
            else if (e.pressState == InputButtonPressState::Down)
                e.pressState = InputButtonPressState::Pressed;
        } else if (e.pressState == InputButtonPressState::Down || e.pressState == InputButtonPressState::Pressed) {
            e.pressState = InputButtonPressState::Up;
        }
    }
    auto axis = [&](const std::string& neg, const std::string& pos, const std::string& negAlt, const std::string& posAlt) {
        return (IsHeld(pos) || IsHeld(posAlt) ? 1.0f : 0.0f) - (IsHeld(neg) || IsHeld(negAlt) ? 1.0f : 0.0f);
    };
    // Opposite keys cancel to 0, and holding a letter together with its arrow still gives 1, not
    // 2.
    horizontalAxis = axis(leftKey, rightKey, "Left", "Right");
    verticalAxis = axis(backKey, forwardKey, "Down", "Up");
    isAxisInUse = horizontalAxis != 0 || verticalAxis != 0;
    // At the default sensitivity of 0.1, a motion of 30 pixels becomes 3 look units.
    mouseX = devices.mouseDeltaX * mouseSensitivity;
    mouseY = devices.mouseDeltaY * mouseSensitivity;
    mouseScrollWheel = devices.scroll;
    screenPointerPosition = devices.pointer;
    engineAnyKey = !devices.held.empty();
}

}  // namespace qs::voxel
