// Steps a runtime at a steady rate of real time until asked to stop.
#pragma once

#include <atomic>
#include <functional>

namespace qs {

class Runtime;

struct FrameLoopSettings {
    double framesPerSecond = 60;  // target rate; the loop sleeps away what a frame leaves over
    double exitAfter = 0;         // seconds of real time after which the loop ends; 0: never
};

// Returns when `stop` turns true, after the frame in which the game asked to quit
// (AppLifecycle::Quit), when `exitAfter` has passed, or when `keepGoing` answers false.
void RunFrameLoop(Runtime& runtime, const FrameLoopSettings& settings, const std::atomic<bool>& stop,
                  const std::function<bool()>& keepGoing = {});

}  // namespace qs
