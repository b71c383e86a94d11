// What the input devices report this frame — keys, mouse buttons, pointer, wheel, typed text and
// touches — as plain state, one per runtime (`runtime.Static<InputState>()`). The client fills it
// from its window before each frame; controllers and the UI read it. Headless runtimes and tests
// write it directly. Pointer positions are pixels with the origin at the bottom-left corner.
#pragma once

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qs {

enum class Key : std::uint8_t {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    BackQuote, Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash,
    COUNT
};

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2, COUNT };

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    std::int64_t fingerId = 0;
    glm::vec2 position{0.0f};       // pixels, origin bottom-left
    glm::vec2 deltaPosition{0.0f};  // pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    // Frame rules: "down" and "up" hold for the one frame after the change; deltas, wheel and
    // text are per frame; a touch that ended or was cancelled is reported for one frame, then
    // dropped, and one that did not move reads as stationary.
    void BeginFrame();

    void SetKey(Key key, bool held);
    bool GetKey(Key key) const { return Bits(key) & HELD; }
    bool GetKeyDown(Key key) const { return Bits(key) & DOWN; }
    bool GetKeyUp(Key key) const { return Bits(key) & UP; }
    bool anyKeyDown() const { return _anyDown; }

    void SetMouseButton(MouseButton button, bool held);
    bool GetMouseButton(MouseButton b) const { return _mouse[Index(b)] & HELD; }
    bool GetMouseButtonDown(MouseButton b) const { return _mouse[Index(b)] & DOWN; }
    bool GetMouseButtonUp(MouseButton b) const { return _mouse[Index(b)] & UP; }

    // Absolute pointer position; `delta` adds raw motion (also while the pointer is locked).
    void SetMousePosition(glm::vec2 position) { _mousePosition = position; }
    void AddMouseDelta(glm::vec2 delta) { _mouseDelta += delta; }
    void AddScroll(glm::vec2 wheel) { _scroll += wheel; }
    glm::vec2 mousePosition() const { return _mousePosition; }
    glm::vec2 mouseDelta() const { return _mouseDelta; }  // pixels this frame, y up
    glm::vec2 mouseScrollDelta() const { return _scroll; }  // wheel notches this frame, y away from the user

    void AddText(const std::string& utf8) { _text += utf8; }
    const std::string& inputString() const { return _text; }  // text typed this frame

    // Touches by finger id; Begin of a known finger is treated as a move.
    void TouchBegan(std::int64_t fingerId, glm::vec2 position);
    void TouchMoved(std::int64_t fingerId, glm::vec2 position);
    void TouchEnded(std::int64_t fingerId, glm::vec2 position, bool canceled = false);
    const std::vector<Touch>& touches() const { return _touches; }
    int touchCount() const { return static_cast<int>(_touches.size()); }

    // Set by the game, and the client's window follows both. Locked: mouse look wants the pointer
    // captured; false when the UI needs it. Visible: whether the pointer is drawn over the window,
    // so it can be hidden without capturing it. A locked pointer is never drawn, but locking
    // leaves `cursorVisible` alone: it applies again once the lock ends.
    bool cursorLocked = false;
    bool cursorVisible = true;
    // The window has the keyboard focus (false: keys are released, nothing is reported).
    bool focused = true;
    // Every key and button released, e.g. when the window loses focus.
    void ReleaseAll();

private:
    static constexpr std::uint8_t HELD = 1, DOWN = 2, UP = 4;
    static int Index(Key k) { return static_cast<int>(k); }
    static int Index(MouseButton b) { return static_cast<int>(b); }
    std::uint8_t Bits(Key k) const { return k < Key::COUNT ? _keys[Index(k)] : 0; }
    static void Apply(std::uint8_t& bits, bool held);
    Touch* FindTouch(std::int64_t fingerId);

    std::array<std::uint8_t, static_cast<int>(Key::COUNT)> _keys{};
    std::array<std::uint8_t, static_cast<int>(MouseButton::COUNT)> _mouse{};
    bool _anyDown = false;
    glm::vec2 _mousePosition{0.0f}, _mouseDelta{0.0f}, _scroll{0.0f};
    std::string _text;
    std::vector<Touch> _touches;
};

}  // namespace qs
