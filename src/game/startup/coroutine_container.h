// The shared runner of timed routines and real-time delayed actions. Its object is made on first
// use (and again if it was destroyed) and survives scene loads, so routines started on it do too.
#pragma once

#include "engine/component.h"

#include <functional>

namespace qs::game {

class CoroutineContainer : public Component {
public:
    // Runs `routine` on the shared runner of the current runtime.
    static RoutineHandle Start(Routine routine);
    static void Stop(const RoutineHandle& handle);
    // Waits `seconds` of real time, then runs `action` once.
    static RoutineHandle DelayAction(float seconds, std::function<void()> action);
    // The same on `component`, so it ends with that component; no handle (and an information
    // line) when the component is missing or not active and enabled.
    static RoutineHandle DelayAction(float seconds, std::function<void()> action, Component* component);

    // The runner of a runtime, made when missing.
    static CoroutineContainer& Of(Runtime& runtime);

private:
    static Routine Delayed(Runtime& runtime, float seconds, std::function<void()> action);
};

}  // namespace qs::game
