// Frame clock of one runtime. Game time advances by the scaled delta (time scale 0 pauses the
// simulation); real time does not depend on the time scale. Tests pass fixed deltas, so all
// time-based behaviour is deterministic there.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qs {

class Clock {
public:
    static constexpr double FIXED_DELTA = 0.02;    // seconds of game time per physics step
    static constexpr double MAX_DELTA = 1.0 / 3.0; // seconds; longer frames are clamped
    static constexpr int MAX_FIXED_STEPS = 8;      // per frame, so a stall does not snowball

    double time() const { return _inFixedStep ? _fixedTime : _time; }
    double realtimeSinceStartup() const { return _realTime; }
    // Scaled seconds since the last frame (the fixed delta while in a physics step).
    double deltaTime() const { return _inFixedStep ? FIXED_DELTA : _delta; }
    double unscaledDeltaTime() const { return _unscaledDelta; }
    double fixedDeltaTime() const { return FIXED_DELTA; }
    double fixedTime() const { return _fixedTime; }
    double timeScale() const { return _timeScale; }
    void SetTimeScale(double scale) { _timeScale = std::max(0.0, scale); }
    // Number of the frame being stepped (1 for the first); between frames, the last one's.
    std::uint64_t frameCount() const { return _frame; }
    bool inFixedStep() const { return _inFixedStep; }

    // Frame loop only.
    void BeginFrame(double realDelta) {
        ++_frame;
        realDelta = std::clamp(realDelta, 0.0, 10.0);
        _unscaledDelta = realDelta;
        _realTime += realDelta;
        _delta = std::min(realDelta, MAX_DELTA) * _timeScale;
        _time += _delta;
        _fixedBudget += _delta;
    }
    bool NextFixedStep() {
        if (_fixedBudget + 1e-9 < FIXED_DELTA || _fixedStepsThisFrame >= MAX_FIXED_STEPS) {
            if (_fixedStepsThisFrame >= MAX_FIXED_STEPS) _fixedBudget = 0;
            _inFixedStep = false;
            _fixedStepsThisFrame = 0;
            return false;
        }
        _fixedBudget -= FIXED_DELTA;
        _fixedTime += FIXED_DELTA;
        _inFixedStep = true;
        ++_fixedStepsThisFrame;
        return true;
    }
    void EndFrame() {}

private:
    double _time = 0, _realTime = 0, _delta = 0, _unscaledDelta = 0, _fixedTime = 0, _fixedBudget = 0;
    double _timeScale = 1;
    std::uint64_t _frame = 0;
    bool _inFixedStep = false;
    int _fixedStepsThisFrame = 0;
};

}  // namespace qs
