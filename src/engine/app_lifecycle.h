// The application's own life as the game sees it: a request to quit, which ends the frame loop
// of this runtime as a stop signal does, and whether the application is paused because its
// window is minimised or lost the system's focus. One per runtime: `AppLifecycle::Of(runtime)`.
// Plain state and an event; the client's window reports the window's state, nothing else does.
#pragma once

#include "engine/event.h"
#include "engine/runtime.h"

#include <atomic>

namespace qs {

class AppLifecycle {
public:
    static AppLifecycle& Of(Runtime& runtime) { return runtime.Static<AppLifecycle>(); }

    // Thread-safe. The loop that steps this runtime ends after the frame in which it was asked.
    void Quit() { _quitRequested.store(true); }
    bool quitRequested() const { return _quitRequested.load(); }

    // What the window reports; raises `pauseChanged` when being paused changes, once per change.
    // A window starts focused and shown: only a later report can pause the application.
    void SetWindowState(bool focused, bool minimised);
    bool focused() const { return _focused; }
    bool minimised() const { return _minimised; }
    bool paused() const { return _minimised || !_focused; }

    // True when the application is sent to the background, false when it comes back; handlers
    // already read the new state.
    Event<bool> pauseChanged;

private:
    std::atomic<bool> _quitRequested{false};
    bool _focused = true;
    bool _minimised = false;
};

}  // namespace qs
