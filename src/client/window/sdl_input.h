// Carries SDL's keyboard, mouse, wheel, text and touch events into the engine's input state,
// and from there into the voxel world's keyboard-and-mouse controller, once per frame.
#pragma once

#include "engine/input/input_state.h"

#include <SDL2/SDL.h>

namespace qs::voxel {
struct RawDeviceState;
}

namespace qs::client {

// The engine key for an SDL scancode (layout-independent: W is where W is on a US keyboard).
Key KeyFromScancode(SDL_Scancode code);
// The name the voxel world's key map uses for an engine key ("W", "Space", "Mouse0"), or "".
const char* KeyName(Key key);

class SdlInput {
public:
    // Call once per frame before the events of that frame.
    void BeginFrame(InputState& state) { state.BeginFrame(); }
    // `windowWidth` and `windowHeight` in the same units as the event coordinates.
    void Handle(const SDL_Event& e, InputState& state, int windowWidth, int windowHeight);
    // Held keys, buttons, motion and wheel for the world's keyboard-and-mouse controller.
    static void WriteDevices(const InputState& state, voxel::RawDeviceState& devices);
};

}  // namespace qs::client
