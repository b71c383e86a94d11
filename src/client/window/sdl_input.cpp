#include "client/window/sdl_input.h"

#include "voxel/keyboard_mouse_input.h"

#include <array>
#include <string>

namespace qs::client {
namespace {

// Table of names indexed by Key value. It starts out filled with empty strings, so a key without a
// name, such as Insert or Minus, gives an empty string rather than a null pointer.
struct Names {
    std::array<const char*, static_cast<int>(Key::COUNT)> byKey{};
    Names() {
        byKey.fill("");
        static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // Counts up from Key::A, so the enum must keep its letters consecutive and in alphabetical
        // order; the digits and function keys below need the same.
        for (int i = 0; i < 26; ++i) byKey[static_cast<int>(Key::A) + i] = letters[i];
        static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 10; ++i) byKey[static_cast<int>(Key::Alpha0) + i] = digits[i];
        static const char* fkeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 12; ++i) byKey[static_cast<int>(Key::F1) + i] = fkeys[i];
        auto set = [&](Key k, const char* n) { byKey[static_cast<int>(k)] = n; };
        set(Key::Space, "Space");
        set(Key::Escape, "Escape");
        set(Key::Tab, "Tab");
        set(Key::Return, "Return");
        set(Key::Backspace, "Backspace");
        set(Key::LeftShift, "LeftShift");
        set(Key::RightShift, "RightShift");
        set(Key::LeftControl, "LeftControl");
        set(Key::RightControl, "RightControl");
        set(Key::LeftAlt, "LeftAlt");
        set(Key::RightAlt, "RightAlt");
        set(Key::BackQuote, "BackQuote");
        set(Key::UpArrow, "Up");
        set(Key::DownArrow, "Down");
        set(Key::LeftArrow, "Left");
        set(Key::RightArrow, "Right");
        set(Key::Delete, "Delete");
    }
};

const Names& KeyNames() {
    static const Names names;  // immutable table, built once
    return names;
}

}  // namespace

// Scancodes name physical positions, not printed letters, so the keys at the W/A/S/D positions
// stay the same on any keyboard layout.
Key KeyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    // SDL places 0 after 9, so only 1 to 9 can be mapped as a run and 0 has its own case below.
    // For example, SDL_SCANCODE_3 is two past SDL_SCANCODE_1 and becomes Alpha1 + 2.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_GRAVE: return Key::BackQuote;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        default: return Key::Unknown;
    }
}

// COUNT and anything above it would index past the table, so they give an empty string. The
// pointers refer to string literals and stay valid for the whole run.
const char* KeyName(Key key) { return key < Key::COUNT ? KeyNames().byKey[static_cast<int>(key)] : ""; }

void SdlInput::Handle(const SDL_Event& e, InputState& state, int windowWidth, int windowHeight) {
    const float h = static_cast<float>(windowHeight);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) state.SetKey(KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: state.AddText(e.text.text); break;
        case SDL_MOUSEMOTION:
            state.SetMousePosition({static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
            state.AddMouseDelta({static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events too
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) state.SetMouseButton(MouseButton::Left, down);
            if (e.button.button == SDL_BUTTON_RIGHT) state.SetMouseButton(MouseButton::Right, down);
            if (e.button.button == SDL_BUTTON_MIDDLE) state.SetMouseButton(MouseButton::Middle, down);
            state.SetMousePosition({static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)});
            break;
        }
        case SDL_MOUSEWHEEL: {
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            state.AddScroll({static_cast<float>(e.wheel.x) * flip, static_cast<float>(e.wheel.y) * flip});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are 0..1 of the window, top-left origin.
            const glm::vec2 p{e.tfinger.x * static_cast<float>(windowWidth), h - e.tfinger.y * h};
            const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) state.TouchBegan(id, p);
            else if (e.type == SDL_FINGERMOTION) state.TouchMoved(id, p);
            else state.TouchEnded(id, p);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                state.focused = false;
                state.ReleaseAll();  // a key let go elsewhere must not stay held here
                // The pointer went back to the desktop: the click that brings the player back
                // takes it again and does only that, instead of the window quietly retaking it on
                // focus and that click firing.
                state.cursorLocked = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) state.focused = true;
            break;
        default: break;
    }
}

// Rebuilds the set of held names from nothing on each call, so a released key drops out without
// being removed by name. Keys with an empty name are skipped and never reach the voxel world.
void SdlInput::WriteDevices(const InputState& state, voxel::RawDeviceState& devices) {
    devices.held.clear();
    // A tap pressed and let go between two frames still counts as held for this one, or the
    // world's controller would never see it go down.
    for (int k = 1; k < static_cast<int>(Key::COUNT); ++k)
        if (state.GetKey(static_cast<Key>(k)) || state.GetKeyDown(static_cast<Key>(k)))
            if (const char* name = KeyName(static_cast<Key>(k)); *name) devices.held.insert(name);
    // Indexed by the MouseButton value, so the order here has to follow that enum.
    static const char* buttons[] = {"Mouse0", "Mouse1", "Mouse2"};
    for (int b = 0; b < 3; ++b)
        if (state.GetMouseButton(static_cast<MouseButton>(b)) || state.GetMouseButtonDown(static_cast<MouseButton>(b)))
            devices.held.insert(buttons[b]);
    devices.mouseDeltaX = state.mouseDelta().x;
    devices.mouseDeltaY = state.mouseDelta().y;
    // Only the vertical wheel movement is passed on; horizontal scrolling stays in the input
    // state.
    devices.scroll = state.mouseScrollDelta().y;
    devices.pointer = {state.mousePosition().x, state.mousePosition().y, 0};
    devices.pointerLocked = state.cursorLocked;
}

}  // namespace qs::client
