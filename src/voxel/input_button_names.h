// The button vocabulary shared by every input source (keyboard and mouse, touch) and every
// reader of input, and the press state of one button. Values are stable: on-screen buttons
// store them.
#pragma once

#include <cstdint>

namespace qs::voxel {

enum class InputButtonNames : std::int32_t {
    Button1 = 0, Button2 = 1, Jump = 2, Up = 3, Down = 4, LeftControl = 5, LeftShift = 6, LeftAlt = 7,
    Build = 8, Fly = 9, Crouch = 10, Inventory = 11, Light = 12, ThrowItem = 13, Action = 14,
    MiddleButton = 15, SeeThroughUp = 16, SeeThroughDown = 17, Escape = 18, DebugWindow = 19,
    Console = 20, Thrust = 21, Rotate = 22, Custom1 = 23, Custom2 = 24, Custom3 = 25, Custom4 = 26,
    Custom5 = 27, Custom6 = 28, Custom7 = 29, Custom8 = 30, Custom9 = 31, Destroy = 32,
};
constexpr int INPUT_BUTTON_COUNT = 33;

enum class InputButtonPressState : std::int32_t { Idle = 0, Down = 1, Up = 2, Pressed = 3 };

}  // namespace qs::voxel
