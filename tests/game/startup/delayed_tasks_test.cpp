// Delayed actions, cached waits, the start-up holder and the scene-tree helper.
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/debug_tools.h"
#include "game/startup/dont_destroy_on_load.h"
#include "game/startup/transform_extender.h"
#include "game/startup/yielders.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(DelayAction, ZeroSecondsRunsOnALaterFrameNeverInTheSameCall) {
    test::TestRuntime rt;
    int runs = 0;
    std::uint64_t ranIn = 0;
    const std::uint64_t calledIn = rt->clock().frameCount();
    {
        // No component is passed, so the runtime has to come from the open Scope. It closes before
        // the frames run, so the waiting action cannot lean on it.
        Runtime::Scope scope(*rt);
        EXPECT_TRUE(CoroutineContainer::DelayAction(0, [&] {
            ++runs;
            // The frame number is taken inside the action and compared strictly with the one at
            // the call, so an action run within DelayAction itself or later in the same frame
            // fails.
            ranIn = rt->clock().frameCount();
        }));
    }
    EXPECT_EQ(runs, 0);
    // Three frames rather than one, so that a second run would show up as well.
    rt.Step(3);
    EXPECT_EQ(runs, 1) << "exactly once";
    EXPECT_GT(ranIn, calledIn);
}

TEST(DelayAction, WaitsRealTimeOnTheSharedRunnerWhichSurvivesSceneLoads) {
    test::TestRuntime rt;
    rt->clock().SetTimeScale(0);  // real time goes on while the game is paused
    int runs = 0;
    {
        Runtime::Scope scope(*rt);
        CoroutineContainer::DelayAction(1.0f, [&] { ++runs; });
    }
    rt->scenes().LoadScene("Game");
    // At 60 frames a second, 59 frames fall just short of the 1 second delay and 2 more, 61 in
    // all, pass it. The margin on both sides keeps the test independent of rounding in the summed
    // frame times.
    rt.Step(59);
    EXPECT_EQ(runs, 0);
    rt.Step(2);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(rt->scenes().Find("CoroutineContainer"), nullptr);
}

TEST(DelayAction, OnAMissingOrDisabledComponentReturnsNoHandleAndNeverRuns) {
    test::TestRuntime rt;
    struct Plain : Component {};
    auto& c = rt->scenes().Active().CreateObject("o").AddComponent<Plain>();
    c.SetEnabled(false);
    bool ran = false;
    // No Scope is open here, yet this refusal is counted in the runtime's log below, so the
    // runtime is reached through the component.
    EXPECT_FALSE(CoroutineContainer::DelayAction(0, [&] { ran = true; }, &c));
    {
        Runtime::Scope scope(*rt);
        // A null component passed outright is refused, whereas leaving the argument out, as the
        // tests above do, picks the shared runner.
        EXPECT_FALSE(CoroutineContainer::DelayAction(0, [&] { ran = true; }, nullptr));
    }
    rt.Step(5);
    EXPECT_FALSE(ran);
    EXPECT_EQ(rt.log.Count(LogLevel::Info,
                           "DelayAction: a routine was requested on a destroyed or inactive component; nothing happens"),
              2);
}

TEST(DelayAction, OnAComponentEndsWithIt) {
    test::TestRuntime rt;
    struct Plain : Component {};
    auto& c = rt->scenes().Active().CreateObject("o").AddComponent<Plain>();
    bool ran = false;
    auto handle = CoroutineContainer::DelayAction(0.5f, [&] { ran = true; }, &c);
    EXPECT_TRUE(handle.IsRunning());
    Destroy(&c.gameObject());
    // 60 frames are about twice the 0.5 second delay, so an action that had outlived its component
    // would have run by now.
    rt.Step(60);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handle.IsRunning());
}

TEST(Yielders, TheSameDurationGetsTheSameWaitObject) {
    test::TestRuntime rt, other;
    Runtime::Scope scope(*rt);
    const auto& a = Yielders::WaitForSeconds(3);
    const auto& b = Yielders::WaitForSeconds(3);
    // The cache key is the exact float: a duration 0.0001 away gets its own wait and is not
    // rounded to 3.
    const auto& c = Yielders::WaitForSeconds(3.0001f);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &c);
    EXPECT_EQ(&Yielders::WaitForSecondsRealtime(3), &Yielders::WaitForSecondsRealtime(3));
    // Scaled and real-time waits of equal length must not share an entry. The casts allow
    // addresses of two different wait types to be compared.
    EXPECT_NE(static_cast<const void*>(&Yielders::WaitForSecondsRealtime(3)), static_cast<const void*>(&a));
    EXPECT_NE(&Yielders::Of(*other).Seconds(3), &a) << "each runtime has its own caches";
}

TEST(Yielders, TwoRoutinesWaitingThreeSecondsShareTheWaitAndBothResume) {
    test::TestRuntime rt;
    struct Plain : Component {};
    auto& c = rt->scenes().Active().CreateObject("o").AddComponent<Plain>();
    std::vector<const void*> waits;
    int resumed = 0;
    // A coroutine lambda keeps its captures in the closure and not in the coroutine frame, so the
    // closure needs a name that lives until both routines have ended. Calling a temporary lambda
    // would leave the references dangling after the first suspension.
    auto routine = [&]() -> Routine {
        const auto& w = Yielders::Of(*rt).Seconds(3);
        waits.push_back(&w);
        co_await w;
        ++resumed;
    };
    c.StartCoroutine(routine());
    c.StartCoroutine(routine());
    // 3 seconds are 180 frames at 60 a second, plus one for rounding. Both routines must resume,
    // so the shared wait object may hold no progress of a single routine.
    rt.Step(181);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0], waits[1]);
    EXPECT_EQ(resumed, 2);
}

class Service : public Initializable {
public:
    void Init() override { ++inits; }
    int inits = 0;
};

TEST(DontDestroyOnLoad, InitialisesEachServiceOnceAndKeepsThemAcrossLoads) {
    test::TestRuntime rt;
    auto& o = rt->scenes().Active().CreateObject("Startup");
    auto& a = o.AddComponent<Service>();
    auto& b = o.AddComponent<Service>();
    auto& holder = o.AddComponent<DontDestroyOnLoad>();
    // The null entry sits between two services on purpose: it has to be skipped without ending the
    // pass, or b would stay at 0. The list is filled before the first frame, which is when the
    // holder works through it.
    holder.initializableItems = {&a, nullptr, &b};
    rt.Step();
    rt->scenes().LoadScene("Game");
    rt.Step(3);
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(b.inits, 1);
    EXPECT_NE(rt->scenes().Find("Startup"), nullptr);
}

TEST(TransformExtender, DestroysEveryChildPresentAtTheCall) {
    for (int children : {0, 5}) {
        test::TestRuntime rt;
        auto& parent = rt->scenes().Active().CreateObject("parent");
        for (int i = 0; i < children; ++i) rt->scenes().Active().CreateObject("child", &parent.transform());
        TransformExtender::DestroyAllChildren(parent);
        EXPECT_EQ(parent.transform().childCount(), children) << "destruction waits for the frame's end";
        rt.Step();
        EXPECT_EQ(parent.transform().childCount(), 0);
        // The one object left is the parent, so the children are gone from the scene and not
        // merely detached from their parent.
        EXPECT_EQ(rt->scenes().Active().objects().size(), 1u) << children << " children";
    }
}

TEST(DebugTools, ListsFormatAsOneLineAndStaySilentWhenSwitchedOff) {
    EXPECT_EQ(DebugTools::FormatList("items", std::vector<int>{1, 2, 3}), "items: <1><2><3>");
    // An empty list still gives the label, the colon and the trailing space.
    EXPECT_EQ(DebugTools::FormatList("none", std::vector<int>{}), "none: ");
    test::TestRuntime rt;
    Runtime::Scope scope(*rt);
    DebugTools::LogErrorList("items", std::vector<std::string>{"a"});
    DebugTools::Log("hello");
    // One line comes from the list and one from Log. FormatList above is checked whatever the
    // switch says, because it only builds the text.
    EXPECT_EQ(rt.log.Lines().size(), DebugTools::ENABLED ? 2u : 0u);
}

TEST(FreeRespawnesController, CountsFreeRespawnsAcrossRuns) {
    test::TestRuntime rt;
    auto& prefs = rt->prefs();
    EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(prefs), 0) << "a fresh installation has none";
    // Consuming with nothing in store must leave 0 and not store -1, which would swallow the next
    // respawn granted.
    FreeRespawnesController::ConsumeFreeSpawn(prefs);
    EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(prefs), 0);
    FreeRespawnesController::AddFreeSpawns(prefs, 1);
    FreeRespawnesController::AddFreeSpawns(prefs, 1);
    EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(prefs), 2);
    // Reads the stored value directly and so pins the key: under another name, counts saved by
    // earlier runs would no longer be found.
    EXPECT_EQ(prefs.GetInt("SpawnKey"), 2);
    FreeRespawnesController::ConsumeFreeSpawn(prefs);
    EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(prefs), 1);
}

}  // namespace
}  // namespace qs::game
