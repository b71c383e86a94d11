// The keyboard-and-mouse input controller. The client writes raw device state into `devices`
// each frame (keys held, mouse buttons, motion, wheel, pointer); this turns it into the world's
// input state through a key map that players may change.
#pragma once

#include "voxel/input_controller.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qs::voxel {

// Device keys by name, independent of the window library: letters "A".."Z", digits "0".."9",
// "Space", "Escape", "Tab", "Return", "LeftShift", "LeftControl", "LeftAlt", "F1".."F12",
// "BackQuote", "Up", "Down", "Left", "Right", and mouse buttons "Mouse0" (left), "Mouse1"
// (right), "Mouse2" (middle).
struct RawDeviceState {
    std::set<std::string> held;  // keys and mouse buttons held this frame
    float mouseDeltaX = 0, mouseDeltaY = 0;  // pixels since last frame
    float scroll = 0;
    glm::vec3 pointer{0, 0, 0};
    bool pointerLocked = false;
};

class KeyboardMouseInput : public InputController {
public:
    KeyboardMouseInput();

    // Button -> the keys that press it; any of them held holds the button.
    std::map<InputButtonNames, std::vector<std::string>> keyMap;
    std::string forwardKey = "W", backKey = "S", leftKey = "A", rightKey = "D";
    float mouseSensitivity = 0.1f;  // look units per pixel
    RawDeviceState devices;

    static std::map<InputButtonNames, std::vector<std::string>> DefaultKeyMap();
    bool IsHeld(const std::string& key) const { return devices.held.count(key) != 0; }

protected:
    void UpdateInputState(float now) override;
};

}  // namespace qs::voxel
