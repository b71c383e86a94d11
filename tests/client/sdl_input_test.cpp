// SDL events through the client's input bridge into the engine's input state and the voxel
// world's keyboard-and-mouse devices, with the per-frame rules players rely on.
#include "client/window/sdl_input.h"
#include "voxel/keyboard_mouse_input.h"

#include <gtest/gtest.h>

namespace qs::client {
namespace {

constexpr int W = 800, H = 600;

// This function hides the qs::Key enum inside qs::client, so the tests spell the enum out in full.
// Zeroing the event leaves no stray fields for the bridge to read.
SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Button(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, measured from the top left. dx and dy
// stay zero here, so the bridge has to work out a touch's delta from its positions.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Plays one client frame. State and input live on between calls, so held keys and touches carry
// over, and an empty list is a frame in which nothing happened.
struct Bridge {
    InputState state;
    SdlInput input;
    void Frame(std::initializer_list<SDL_Event> events) {
        // Has to come before the events: it ends the last frame's edges and motion, and would wipe
        // this frame's if it ran later.
        input.BeginFrame(state);
        for (const auto& e : events) input.Handle(e, state, W, H);
    }
};

TEST(SdlInput, KeysAreDownForOneFrameThenHeldUntilReleased) {
    Bridge b;
    b.Frame({Key(SDL_SCANCODE_W, true)});
    EXPECT_TRUE(b.state.GetKeyDown(qs::Key::W));
    EXPECT_TRUE(b.state.GetKey(qs::Key::W));
    EXPECT_TRUE(b.state.anyKeyDown());
    b.Frame({Key(SDL_SCANCODE_W, true, true)});  // the keyboard's auto-repeat is not a new press
    EXPECT_FALSE(b.state.GetKeyDown(qs::Key::W));
    EXPECT_TRUE(b.state.GetKey(qs::Key::W));
    b.Frame({Key(SDL_SCANCODE_W, false)});
    EXPECT_TRUE(b.state.GetKeyUp(qs::Key::W));
    EXPECT_FALSE(b.state.GetKey(qs::Key::W));
    b.Frame({});
    EXPECT_FALSE(b.state.GetKeyUp(qs::Key::W));
    // Pressed and released within one frame: both edges are seen in that frame.
    b.Frame({Key(SDL_SCANCODE_SPACE, true), Key(SDL_SCANCODE_SPACE, false)});
    // Edges are kept apart from the held state, so a fast tap is not lost although the key ends
    // up.
    EXPECT_TRUE(b.state.GetKeyDown(qs::Key::Space));
    EXPECT_TRUE(b.state.GetKeyUp(qs::Key::Space));
    EXPECT_FALSE(b.state.GetKey(qs::Key::Space));
}

TEST(SdlInput, MouseUsesBottomLeftOriginAndSumsMotionPerFrame) {
    Bridge b;
    SDL_Event m1{}, m2{}, wheel{};
    m1.type = m2.type = SDL_MOUSEMOTION;
    m1.motion.x = 100, m1.motion.y = 50, m1.motion.xrel = 3, m1.motion.yrel = 4;
    m2.motion.x = 102, m2.motion.y = 40, m2.motion.xrel = 2, m2.motion.yrel = -10;
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    b.Frame({m1, m2, wheel, Button(SDL_BUTTON_RIGHT, true, 102, 40)});
    // Position is the last event's, 600 - 40 = 560, while motion adds up: x is 3 + 2 = 5 and y is
    // -(4 - 10) = 6.
    EXPECT_EQ(b.state.mousePosition(), glm::vec2(102, H - 40));
    EXPECT_EQ(b.state.mouseDelta(), glm::vec2(5, 6));  // y up: moving the mouse up is positive
    EXPECT_EQ(b.state.mouseScrollDelta(), glm::vec2(0, 2));
    EXPECT_TRUE(b.state.GetMouseButtonDown(qs::MouseButton::Right));
    b.Frame({});
    EXPECT_EQ(b.state.mouseDelta(), glm::vec2(0, 0));
    EXPECT_EQ(b.state.mouseScrollDelta(), glm::vec2(0, 0));
    // Motion belongs to one frame, but a button stays held until its release arrives.
    EXPECT_TRUE(b.state.GetMouseButton(qs::MouseButton::Right));
}

TEST(SdlInput, TouchesCarryIdPositionDeltaAndPhase) {
    Bridge b;
    b.Frame({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f)});
    ASSERT_EQ(b.state.touchCount(), 1);
    EXPECT_EQ(b.state.touches()[0].fingerId, 7);
    EXPECT_EQ(b.state.touches()[0].phase, TouchPhase::Began);
    // 0.25 * 800 = 200, and (1 - 0.5) * 600 = 300 from the bottom. The later move to y 0.25 gives
    // 450, hence a delta of 150.
    EXPECT_EQ(b.state.touches()[0].position, glm::vec2(200, 300));
    b.Frame({});
    EXPECT_EQ(b.state.touches()[0].phase, TouchPhase::Stationary);
    b.Frame({Finger(SDL_FINGERMOTION, 7, 0.25f, 0.25f), Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)});
    ASSERT_EQ(b.state.touchCount(), 2);
    EXPECT_EQ(b.state.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(b.state.touches()[0].deltaPosition, glm::vec2(0, 150));  // moved up the screen
    b.Frame({Finger(SDL_FINGERUP, 7, 0.25f, 0.25f)});
    EXPECT_EQ(b.state.touches()[0].phase, TouchPhase::Ended);
    b.Frame({});
    ASSERT_EQ(b.state.touchCount(), 1);  // an ended touch is reported once, then dropped
    // Touch 8 moves up to index 0 once touch 7 is gone, so an index does not identify a touch;
    // fingerId does.
    EXPECT_EQ(b.state.touches()[0].fingerId, 8);
}

TEST(SdlInput, LosingFocusReleasesEverythingHeldAndThePointer) {
    Bridge b;
    SDL_Event focusLost{};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    b.state.cursorLocked = true;
    b.Frame({Key(SDL_SCANCODE_W, true), Button(SDL_BUTTON_LEFT, true, 1, 1)});
    b.Frame({focusLost});
    EXPECT_FALSE(b.state.cursorLocked) << "coming back takes a click that only captures the pointer";
    EXPECT_FALSE(b.state.GetKey(qs::Key::W));
    EXPECT_TRUE(b.state.GetKeyUp(qs::Key::W));
    EXPECT_FALSE(b.state.GetMouseButton(qs::MouseButton::Left));
    EXPECT_FALSE(b.state.focused);
}

TEST(SdlInput, WorldControllerSeesHeldKeysByTheirMapNames) {
    Bridge b;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 10;
    b.Frame({Key(SDL_SCANCODE_W, true), Key(SDL_SCANCODE_LSHIFT, true), Key(SDL_SCANCODE_SPACE, true),
             Button(SDL_BUTTON_LEFT, true, 5, 5), motion});
    voxel::KeyboardMouseInput controller;
    // Order matters: the devices are filled from the finished frame, and Update then reads them.
    SdlInput::WriteDevices(b.state, controller.devices);
    controller.Update(1.0f);
    EXPECT_EQ(controller.verticalAxis, 1.0f);
    // Compared through the sensitivity, so a new default does not break the test.
    EXPECT_EQ(controller.mouseX, 10 * controller.mouseSensitivity);
    EXPECT_TRUE(controller.GetButtonDown(voxel::InputButtonNames::Jump));
    EXPECT_TRUE(controller.GetButtonDown(voxel::InputButtonNames::LeftShift));
    EXPECT_TRUE(controller.GetButtonDown(voxel::InputButtonNames::Button1));
    // Every key the engine knows has the name the key map uses, or none at all.
    for (SDL_Scancode code : {SDL_SCANCODE_A, SDL_SCANCODE_Z, SDL_SCANCODE_0, SDL_SCANCODE_9, SDL_SCANCODE_F12,
                              SDL_SCANCODE_GRAVE, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UP})
        EXPECT_STRNE(KeyName(KeyFromScancode(code)), "") << SDL_GetScancodeName(code);
    // The keypad 5 has no engine key, so it maps to Unknown.
    EXPECT_EQ(KeyFromScancode(SDL_SCANCODE_KP_5), qs::Key::Unknown);
}

TEST(SdlInput, ATapWithinOneFrameStillPressesTheWorldsButtonOnce) {
    Bridge b;
    voxel::KeyboardMouseInput controller;
    auto frame = [&](std::initializer_list<SDL_Event> events) {
        b.Frame(events);
        SdlInput::WriteDevices(b.state, controller.devices);
        controller.Update(1.0f);
    };
    // By the end of this frame neither is held any more, so the down edge has to be what reaches
    // the controller, and the release is seen one frame later.
    frame({Key(SDL_SCANCODE_7, true), Key(SDL_SCANCODE_7, false), Button(SDL_BUTTON_RIGHT, true, 5, 5),
           Button(SDL_BUTTON_RIGHT, false, 5, 5)});
    EXPECT_TRUE(controller.GetButtonDown(voxel::InputButtonNames::Custom7));
    EXPECT_TRUE(controller.GetButtonDown(voxel::InputButtonNames::Button2));
    frame({});
    EXPECT_TRUE(controller.GetButtonUp(voxel::InputButtonNames::Custom7)) << "and it is let go in the next";
    EXPECT_TRUE(controller.GetButtonUp(voxel::InputButtonNames::Button2));
}

}  // namespace
}  // namespace qs::client
