// Timed routines as C++20 coroutines. A routine is owned by the component that started it and
// ends when that component is disabled or destroyed. Wait objects are plain descriptions
// (kind and duration) and hold no per-routine state, so one cached object serves every routine
// that waits for the same duration.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace qs {

class Component;
class Object;
class RoutineScheduler;
struct RoutineState;

enum class WaitKind : std::uint8_t { None, NextFrame, EndOfFrame, FixedStep, GameSeconds, RealSeconds, Routine };

// Return type of every routine body: `Routine Blink() { co_await Yielders::...; }`.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;  // set when the scheduler adopts the coroutine
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Coro = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Coro h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }
    Coro Release() { return std::exchange(_h, {}); }
    explicit operator bool() const { return static_cast<bool>(_h); }

private:
    Coro _h;
};

// Shared state of a running routine; the scheduler keeps it alive, handles observe it.
struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Routine::Coro coro;
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::shared_ptr<Object*> ownerLife;  // owner's life cell, empty once the owner is gone
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;
    std::uint64_t waitFrame = 0;  // frame in which the wait began
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    std::vector<std::shared_ptr<RoutineState>> waiters;  // routines awaiting this one
    ~RoutineState() {
        if (coro) coro.destroy();
    }
};

// Refers to a started routine; empty or finished handles are harmless to stop or await.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : _state(std::move(s)) {}
    bool IsRunning() const {
        auto s = _state.lock();
        return s && !s->done;
    }
    explicit operator bool() const { return !_state.expired(); }
    std::shared_ptr<RoutineState> Lock() const { return _state.lock(); }

    // `co_await handle` resumes once that routine has finished.
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Routine::Coro h) const;
    void await_resume() const noexcept {}

private:
    std::weak_ptr<RoutineState> _state;
};

// Base of the wait descriptions.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitForNextFrame : WaitBase {
    void await_suspend(Routine::Coro h) const;
};
struct WaitForEndOfFrame : WaitBase {
    void await_suspend(Routine::Coro h) const;
};
struct WaitForFixedUpdate : WaitBase {
    void await_suspend(Routine::Coro h) const;
};
struct WaitForSeconds : WaitBase {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Coro h) const;
};
struct WaitForSecondsRealtime : WaitBase {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Coro h) const;
};

class Clock;
class Log;

// Runs the routines of one runtime at the frame stages where their waits end.
class RoutineScheduler {
public:
    RoutineScheduler(Clock& clock, Log& log) : _clock(clock), _log(log) {}
    ~RoutineScheduler();

    // Runs `routine` at once up to its first wait; it belongs to `owner` (may be null: then it
    // lives until it ends or is stopped).
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(const RoutineHandle& handle);
    void StopOwnedBy(const Component* owner);

    // Frame stages.
    void ResumeFrameWaits();  // next frame, game seconds, real seconds
    void ResumeFixedStep();
    void ResumeEndOfFrame();

    std::size_t Count() const;

    // Called by the waits.
    void Suspend(RoutineState& s, WaitKind kind, double seconds);
    void AwaitRoutine(RoutineState& waiter, RoutineState& target);

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    void Finish(const std::shared_ptr<RoutineState>& s);
    bool OwnerAlive(const RoutineState& s) const;
    void ResumeList(std::vector<std::shared_ptr<RoutineState>>& list, WaitKind kind);

    Clock& _clock;
    Log& _log;
    std::vector<std::shared_ptr<RoutineState>> _all;  // every live routine
    std::vector<std::shared_ptr<RoutineState>> _frame, _frameSpare, _endOfFrame, _fixed;
    std::size_t _finishedSinceCompact = 0;
};

}  // namespace qs
