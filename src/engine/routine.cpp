/*
 * Drives coroutines from one wait to the next. Start wraps a coroutine in a RoutineState and
 * resumes it; each co_await then calls back into Suspend or AwaitRoutine, which records the wait
 * and queues the state. The frame-stage methods take those queues and pass what is due to Resume.
 * When a body ends, throws or was asked to stop, Finish destroys the coroutine and resumes the
 * routines awaiting it.
 */
#include "engine/routine.h"

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"

#include <algorithm>

namespace qs {
namespace {

// Seconds are compared with a little slack so that a 1 s wait stepped at 1/60 s resumes on the
// 60th frame and not one frame late because of rounding.
constexpr double TIME_EPSILON = 1e-6;

RoutineState& StateOf(Routine::Coro h) { return *h.promise().state; }

}  // namespace

// Reached only when await_ready saw an unfinished target, so the lock yields a state.
void RoutineHandle::await_suspend(Routine::Coro h) const {
    auto target = _state.lock();
    auto& self = StateOf(h);
    self.scheduler->AwaitRoutine(self, *target);
}

void WaitForNextFrame::await_suspend(Routine::Coro h) const {
    StateOf(h).scheduler->Suspend(StateOf(h), WaitKind::NextFrame, 0);
}
void WaitForEndOfFrame::await_suspend(Routine::Coro h) const {
    StateOf(h).scheduler->Suspend(StateOf(h), WaitKind::EndOfFrame, 0);
}
void WaitForFixedUpdate::await_suspend(Routine::Coro h) const {
    StateOf(h).scheduler->Suspend(StateOf(h), WaitKind::FixedStep, 0);
}
void WaitForSeconds::await_suspend(Routine::Coro h) const {
    StateOf(h).scheduler->Suspend(StateOf(h), WaitKind::GameSeconds, seconds);
}
void WaitForSecondsRealtime::await_suspend(Routine::Coro h) const {
    StateOf(h).scheduler->Suspend(StateOf(h), WaitKind::RealSeconds, seconds);
}

RoutineScheduler::~RoutineScheduler() {
    // Waiters are shared pointers, so routines awaiting each other would keep themselves alive;
    // clearing these links first lets every state go. Nothing is resumed here.
    for (auto& s : _all) s->waiters.clear();
    _frame.clear();
    _endOfFrame.clear();
    _fixed.clear();
    _all.clear();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    auto coro = routine.Release();
    if (!coro) return {};
    auto s = std::make_shared<RoutineState>();
    s->coro = coro;
    s->scheduler = this;
    // A raw pointer, because the state already owns the coroutine and a shared pointer back would
    // form a cycle.
    coro.promise().state = s.get();
    if (owner) {
        s->owner = owner;
        s->ownerLife = owner->LifeCell();
        ++owner->_routineCount;
    }
    _all.push_back(s);
    // The body may finish inside this call, so the returned handle can already be done.
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto s = handle.Lock();
    if (!s || s->done) return;
    // A coroutine must not be destroyed while it executes; when a routine stops itself, Resume
    // finishes it once it next suspends.
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    Finish(s);
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
    if (!owner || owner->_routineCount == 0) return;
    // Copy: finishing a routine can resume waiters that start new routines.
    auto all = _all;
    for (auto& s : all) {
        if (s->owner != owner || s->done) continue;
        if (s->running)
            s->stopRequested = true;
        else
            Finish(s);
    }
}

// A routine started without an owner has no life cell and counts as alive.
bool RoutineScheduler::OwnerAlive(const RoutineState& s) const {
    return !s.ownerLife || *s.ownerLife != nullptr;
}

void RoutineScheduler::Suspend(RoutineState& s, WaitKind kind, double seconds) {
    s.wait = kind;
    // Keeps a wait from ending in the frame it began: one begun in frame 10 fails the test 10 > 10
    // in ResumeFrameWaits and passes in frame 11.
    s.waitFrame = _clock.frameCount();
    auto self = s.shared_from_this();
    switch (kind) {
        case WaitKind::GameSeconds: s.wakeAt = _clock.time() + seconds; _frame.push_back(std::move(self)); break;
        case WaitKind::RealSeconds:
            s.wakeAt = _clock.realtimeSinceStartup() + seconds;
            _frame.push_back(std::move(self));
            break;
        case WaitKind::NextFrame: _frame.push_back(std::move(self)); break;
        case WaitKind::EndOfFrame: _endOfFrame.push_back(std::move(self)); break;
        case WaitKind::FixedStep: _fixed.push_back(std::move(self)); break;
        default: break;
    }
}

void RoutineScheduler::AwaitRoutine(RoutineState& waiter, RoutineState& target) {
    waiter.wait = WaitKind::Routine;
    // The waiter joins no frame queue; the target's Finish is what resumes it.
    target.waiters.push_back(waiter.shared_from_this());
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done) return;
    if (!OwnerAlive(*s)) {
        Finish(s);
        return;
    }
    s->wait = WaitKind::None;
    s->running = true;
    s->coro.resume();
    s->running = false;
    auto& promise = s->coro.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(std::exchange(promise.error, nullptr));
        } catch (const std::exception& e) {
            _log.Error("Exception in a routine of {}: {}", s->owner ? s->owner->TypeName() : "(none)", e.what());
        } catch (...) {
            _log.Error("Unknown exception in a routine of {}", s->owner ? s->owner->TypeName() : "(none)");
        }
        Finish(s);
        return;
    }
    // final_suspend always suspends, so a completed coroutine keeps its frame until Finish
    // destroys it.
    if (s->coro.done() || s->stopRequested) Finish(s);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
    if (s->done) return;
    // Set before anything else, so that a nested Finish or Resume, reached through destructors of
    // the body's locals or through waiters, returns at once.
    s->done = true;
    s->wait = WaitKind::None;
    if (s->coro) {
        // Emptying the handle stops ~RoutineState from destroying the coroutine a second time.
        auto coro = std::exchange(s->coro, {});
        coro.destroy();
    }
    // The owner is touched only while its life cell is still filled; this balances the increment
    // in Start.
    if (s->ownerLife && *s->ownerLife && s->owner) --s->owner->_routineCount;
    ++_finishedSinceCompact;
    auto waiters = std::move(s->waiters);
    for (auto& w : waiters) Resume(w);
    // Finished states stay in _all until they number over 64 and exceed half the list: 65 of 129
    // triggers the sweep, 65 of 130 does not.
    if (_finishedSinceCompact > 64 && _finishedSinceCompact * 2 > _all.size()) {
        std::erase_if(_all, [](const auto& r) { return r->done; });
        _finishedSinceCompact = 0;
    }
}

void RoutineScheduler::ResumeList(std::vector<std::shared_ptr<RoutineState>>& list, WaitKind kind) {
    std::vector<std::shared_ptr<RoutineState>> pending;
    // Swapping first sends a routine that waits for the same stage again to the next pass, not
    // this one.
    pending.swap(list);
    for (auto& s : pending)
        if (!s->done && s->wait == kind) Resume(s);
}

void RoutineScheduler::ResumeFrameWaits() {
    // Two buffers swap roles each frame so that steady waits do not reallocate.
    auto& pending = _frameSpare;
    pending.clear();
    pending.swap(_frame);
    const auto frame = _clock.frameCount();
    const double now = _clock.time(), real = _clock.realtimeSinceStartup();
    for (auto& s : pending) {
        if (s->done) continue;
        bool due = false;
        switch (s->wait) {
            case WaitKind::NextFrame: due = frame > s->waitFrame; break;
            case WaitKind::GameSeconds: due = frame > s->waitFrame && now + TIME_EPSILON >= s->wakeAt; break;
            case WaitKind::RealSeconds: due = frame > s->waitFrame && real + TIME_EPSILON >= s->wakeAt; break;
            default: continue;  // stopped or moved to another wait
        }
        if (due)
            Resume(s);
        else
            _frame.push_back(std::move(s));
    }
    pending.clear();
}

void RoutineScheduler::ResumeFixedStep() { ResumeList(_fixed, WaitKind::FixedStep); }
void RoutineScheduler::ResumeEndOfFrame() { ResumeList(_endOfFrame, WaitKind::EndOfFrame); }

// Skips finished states that await compaction.
std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(_all.begin(), _all.end(), [](const auto& r) { return !r->done; }));
}

}  // namespace qs
