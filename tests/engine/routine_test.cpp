// Each kind of wait resumes a routine at its own point of the frame; routines end with their
// component.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::TestRuntime;

// Runs coroutines on a component and compares the order of recorded events with the stages of a
// frame. Host marks Update and LateUpdate in a shared Trace, and the routines add their own marks,
// so the position of "resumed" tells at which stage a wait ended. Fixture sets up one started host
// per runtime, and tests move time forward only through Step. The later tests cover nested
// routines, routines that end early, exceptions, and the named calls made with Invoke.
struct Trace {
    std::vector<std::string> events;
    std::vector<std::uint64_t> frames;
};

class Host : public Component {
public:
    explicit Host(Trace& t) : trace(t) {}
    void Update() override { trace.events.push_back("Update"); }
    void LateUpdate() override { trace.events.push_back("LateUpdate"); }
    Trace& trace;
};

// The wait is taken by value and so lives in the coroutine's own frame. The trace and runtime are
// references and must outlive the routine, which Fixture ensures by owning both.
template <class Wait>
Routine WaitOnce(Trace& t, Runtime& r, Wait wait) {
    t.events.push_back("begin");
    co_await wait;
    t.events.push_back("resumed");
    t.frames.push_back(r.clock().frameCount());
}

// The trace is declared before the runtime, so it is destroyed after it; the host inside the
// runtime keeps a reference to it.
struct Fixture {
    Trace trace;
    TestRuntime rt;
    Host* host;
    Fixture() {
        host = &rt->scenes().Active().CreateObject("host").AddComponent<Host>(trace);
        // This frame gets the host started before any test begins. Its Update and LateUpdate marks
        // are then cleared so that they do not mix with a test's own events.
        rt.Step();  // started
        trace.events.clear();
    }
    std::uint64_t frame() { return rt->clock().frameCount(); }
};

TEST(Routines, RunAtOnceUpToTheirFirstWait) {
    Fixture f;
    f.host->StartCoroutine(WaitOnce(f.trace, *f.rt, WaitForNextFrame{}));
    EXPECT_EQ(f.trace.events, std::vector<std::string>{"begin"});
}

TEST(Routines, EachWaitResumesAtItsStageOfTheFrame) {
    struct Case {
        const char* name;
        std::function<Routine(Trace&, Runtime&)> make;
        std::vector<std::string> firstFrame;  // what the next frame records
    };
    const std::vector<Case> cases = {
        {"next frame", [](Trace& t, Runtime& r) { return WaitOnce(t, r, WaitForNextFrame{}); },
         {"Update", "resumed", "LateUpdate"}},
        {"end of frame", [](Trace& t, Runtime& r) { return WaitOnce(t, r, WaitForEndOfFrame{}); },
         {"Update", "LateUpdate", "resumed"}},
        {"physics step", [](Trace& t, Runtime& r) { return WaitOnce(t, r, WaitForFixedUpdate{}); },
         {"resumed", "Update", "LateUpdate"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.host->StartCoroutine(c.make(f.trace, *f.rt));
        // Drops "begin", which was recorded as soon as the routine started, so that only the next
        // frame's events are compared.
        f.trace.events.clear();
        // The physics case relies on a fixed step falling inside this single frame; its "resumed"
        // is expected ahead of Update.
        f.rt.Step(1, 0.02);
        EXPECT_EQ(f.trace.events, c.firstFrame) << c.name;
    }
}

TEST(Routines, EndOfFrameWaitStartedDuringAFrameResumesInThatFrame) {
    Fixture f;
    struct Starter : Component {
        std::function<void()> onUpdate;
        void Update() override {
            // The exchange empties the callback before calling it, so it runs in one frame only
            // and would not start a second routine in the next.
            if (onUpdate) std::exchange(onUpdate, nullptr)();
        }
    };
    auto& s = f.rt->scenes().Active().CreateObject("starter").AddComponent<Starter>();
    // Gets the new component started while its callback is still empty, so that the routine begins
    // during the Update of the next Step.
    f.rt.Step();
    std::uint64_t startedIn = 0;
    s.onUpdate = [&] {
        startedIn = f.frame();
        s.StartCoroutine(WaitOnce(f.trace, *f.rt, WaitForEndOfFrame{}));
    };
    f.rt.Step();
    ASSERT_EQ(f.trace.frames.size(), 1u);
    EXPECT_EQ(f.trace.frames[0], startedIn);
}

TEST(Routines, SecondsOfGameTimeFollowTheTimeScaleAndRealTimeDoesNot) {
    Fixture game, real;
    game.host->StartCoroutine(WaitOnce(game.trace, *game.rt, WaitForSeconds(1.0f)));
    real.host->StartCoroutine(WaitOnce(real.trace, *real.rt, WaitForSecondsRealtime(1.0f)));
    const auto start = game.frame();
    // At 60 frames per second, 59 frames make about 0.983 s, just short of the wait; the next
    // frame completes it.
    game.rt.Step(59);
    EXPECT_TRUE(game.trace.frames.empty());
    game.rt.Step(1);
    ASSERT_EQ(game.trace.frames.size(), 1u);
    EXPECT_EQ(game.trace.frames[0], start + 60) << "a 1 s wait at 60 frames per second takes 60 frames";

    Fixture paused;
    paused.rt->clock().SetTimeScale(0);
    paused.host->StartCoroutine(WaitOnce(paused.trace, *paused.rt, WaitForSeconds(0.5f)));
    // The routine on this runtime was started earlier but no frame has passed since, so all 60
    // frames of its one second run with the time scale at 0.
    real.rt->clock().SetTimeScale(0);
    paused.rt.Step(120);
    real.rt.Step(60);
    EXPECT_TRUE(paused.trace.frames.empty()) << "a paused game does not advance game-time waits";
    EXPECT_EQ(real.trace.frames.size(), 1u) << "real-time waits ignore the time scale";
}

Routine Child(Trace& t) {
    co_await WaitForNextFrame{};
    co_await WaitForNextFrame{};
    t.events.push_back("child done");
}

Routine Parent(Trace& t, Component& c) {
    // StartCoroutine returns a handle that can be awaited, and the parent stays suspended until
    // the child has run to its end.
    co_await c.StartCoroutine(Child(t));
    t.events.push_back("parent resumed");
}

TEST(Routines, AwaitingAnotherRoutineResumesWhenItEnds) {
    Fixture f;
    f.host->StartCoroutine(Parent(f.trace, *f.host));
    f.rt.Step(1);
    EXPECT_TRUE(std::find(f.trace.events.begin(), f.trace.events.end(), "child done") == f.trace.events.end());
    // The first frame took the child from its first wait to its second. This one ends the child
    // and resumes the parent at the same stage, before LateUpdate, without costing the parent an
    // extra frame.
    f.rt.Step(1);
    std::vector<std::string> tail(f.trace.events.end() - 3, f.trace.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"child done", "parent resumed", "LateUpdate"}));
}

Routine Forever(Trace& t) {
    for (;;) {
        co_await WaitForNextFrame{};
        t.events.push_back("tick");
    }
}

TEST(Routines, EndWhenTheComponentIsDisabledOrDestroyed) {
    for (bool destroy : {false, true}) {
        Fixture f;
        auto handle = f.host->StartCoroutine(Forever(f.trace));
        f.rt.Step(2);
        EXPECT_EQ(std::count(f.trace.events.begin(), f.trace.events.end(), "tick"), 2);
        // Disabling ends the routine at once, so the count stays at 2. Destroying takes effect at
        // the end of the frame, so one more tick brings it to 3.
        if (destroy)
            Destroy(&f.host->gameObject());
        else
            f.host->SetEnabled(false);
        f.rt.Step(3);
        // Enabling the component again must not revive the routine. After destruction the host
        // pointer is no longer valid, hence the condition.
        if (!destroy) f.host->SetEnabled(true);
        f.rt.Step(2);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(std::count(f.trace.events.begin(), f.trace.events.end(), "tick"), destroy ? 3 : 2)
            << (destroy ? "destruction waits for the frame's end" : "a disabled component's routine is gone");
        EXPECT_EQ(f.rt->routines().Count(), 0u);
    }
}

Routine Faulty() {
    co_await WaitForNextFrame{};
    throw std::runtime_error("bad step");
}

TEST(Routines, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    Fixture f;
    auto bad = f.host->StartCoroutine(Faulty());
    auto good = f.host->StartCoroutine(Forever(f.trace));
    // The first frame reaches the throw and the second shows that the other routine on the same
    // host goes on running.
    f.rt.Step(2);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_TRUE(good.IsRunning());
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error, "Exception in a routine of Host: bad step"), 1);
}

TEST(Invokes, NamedDelayedAndRepeatingCallsRunOnGameTimeAndCancelByName) {
    Fixture f;
    int once = 0, repeat = 0;
    f.host->Invoke("once", 0.5f, [&] { ++once; });
    f.host->InvokeRepeating("repeat", 0.25f, 0.25f, [&] { ++repeat; });
    EXPECT_TRUE(f.host->IsInvoking("once"));
    // 30 frames make 0.5 s. The single call falls due at 0.5 s, and the repeating one at 0.25 s
    // and 0.5 s, which gives the count of 2.
    f.rt.Step(30);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(f.host->IsInvoking("once"));
    EXPECT_EQ(repeat, 2);
    // Cancelling by name stops later repeats; another full second of frames leaves the count at 2.
    f.host->CancelInvoke("repeat");
    f.rt.Step(60);
    EXPECT_EQ(repeat, 2);
}

}  // namespace
}  // namespace qs
