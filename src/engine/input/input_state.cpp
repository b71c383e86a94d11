/*
 * Turns input events into state the game can read for one frame. BeginFrame drops what belonged to
 * the last frame, then the Set and Touch calls record new events, so it must run before a frame's
 * events are fed in, or their down and up marks are lost before the game sees them.
 */
#include "engine/input/input_state.h"

#include <algorithm>

namespace qs {

void InputState::BeginFrame() {
    for (auto& k : _keys) k &= HELD;
    for (auto& b : _mouse) b &= HELD;
    _anyDown = false;
    _mouseDelta = {0, 0};
    _scroll = {0, 0};
    _text.clear();
    // Ended touches were seen for one frame; the rest rest until they move again.
    for (std::size_t i = 0; i < _touches.size();) {
        if (_touches[i].phase == TouchPhase::Ended || _touches[i].phase == TouchPhase::Canceled) {
            _touches.erase(_touches.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        _touches[i].phase = TouchPhase::Stationary;
        _touches[i].deltaPosition = {0, 0};
        ++i;
    }
}

// DOWN and UP pile up within a frame: a press and release give HELD|DOWN, then DOWN|UP, so a quick
// tap is still seen. A repeated event with the same held state changes nothing.
void InputState::Apply(std::uint8_t& bits, bool held) {
    const bool was = bits & HELD;
    if (held && !was) bits = HELD | DOWN | (bits & UP);
    if (!held && was) bits = (bits & DOWN) | UP;
}

void InputState::SetKey(Key key, bool held) {
    if (key == Key::Unknown || key >= Key::COUNT) return;
    if (held && !GetKey(key)) _anyDown = true;
    Apply(_keys[Index(key)], held);
}

void InputState::SetMouseButton(MouseButton button, bool held) {
    if (button >= MouseButton::COUNT) return;
    if (held && !GetMouseButton(button)) _anyDown = true;
    Apply(_mouse[Index(button)], held);
}

void InputState::ReleaseAll() {
    for (int k = 1; k < static_cast<int>(Key::COUNT); ++k) SetKey(static_cast<Key>(k), false);
    for (int b = 0; b < static_cast<int>(MouseButton::COUNT); ++b) SetMouseButton(static_cast<MouseButton>(b), false);
}

Touch* InputState::FindTouch(std::int64_t fingerId) {
    for (auto& t : _touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void InputState::TouchBegan(std::int64_t fingerId, glm::vec2 position) {
    // A begin for a known finger counts as a move, and a move for an unknown one as a begin; each
    // tests FindTouch first, so the two cannot call each other endlessly.
    if (FindTouch(fingerId)) return TouchMoved(fingerId, position);
    _touches.push_back({fingerId, position, {0, 0}, TouchPhase::Began});
}

void InputState::TouchMoved(std::int64_t fingerId, glm::vec2 position) {
    Touch* t = FindTouch(fingerId);
    if (!t) return TouchBegan(fingerId, position);
    // Adds up, so moves of 3 and then 2 in one frame give a delta of 5.
    t->deltaPosition += position - t->position;
    t->position = position;
    // A finger that went down this frame stays "began" for it, so no press is ever missed.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void InputState::TouchEnded(std::int64_t fingerId, glm::vec2 position, bool canceled) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->deltaPosition += position - t->position;
    t->position = position;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

}  // namespace qs
