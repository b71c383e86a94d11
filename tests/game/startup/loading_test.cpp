// Loading lists run their steps one per end of frame; asynchronous lists report on all steps.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/startup/game_main.h"
#include "game/startup/loading.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

class FrameProbe : public Component {
public:
    void LateUpdate() override { lateUpdates.push_back(runtime().clock().frameCount()); }
    std::vector<std::uint64_t> lateUpdates;
};

// A scene with a running start-up driver whose own main list has already gone through.
struct DriverScene {
    test::TestRuntime rt;
    FrameProbe* probe;
    DriverScene() {
        auto& o = rt->scenes().Active().CreateObject("GameMain");
        o.AddComponent<GameMain>();
        probe = &o.AddComponent<FrameProbe>();
        // These frames let the driver start and finish its own list first, so that the frames
        // measured in a test belong to the test's list alone.
        rt.Step(4);
    }
    std::uint64_t frame() { return rt->clock().frameCount(); }
};

TEST(LoadingInTurn, RunsOneStepPerEndOfFrame) {
    DriverScene s;
    std::vector<std::pair<int, std::uint64_t>> loads;
    LoadingInTurn list;
    list.AddStep([&] { loads.push_back({1, s.frame()}); });
    list.AddStep([&] { loads.push_back({2, s.frame()}); });
    s.rt.Step();  // the list is started during the next frame's update
    std::uint64_t startFrame = 0;
    // Calls Load from inside an Update, so the starting frame is known exactly. A call made
    // between two Step calls would leave open which frame counts as the first.
    struct Starter : Component {
        std::function<void()> go;
        void Update() override {
            // The exchange empties go before the call, so Load runs once although Update comes
            // back in later frames.
            if (go) std::exchange(go, nullptr)();
        }
    };
    auto& starter = s.rt->scenes().Active().CreateObject("starter").AddComponent<Starter>();
    s.rt.Step();
    starter.go = [&] {
        startFrame = s.frame();
        // Load takes no driver as an argument; it finds the running GameMain through the current
        // runtime, which the Scope supplies.
        Runtime::Scope scope(*s.rt);
        list.Load();
    };
    s.rt.Step();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].second, startFrame) << "the first step loads at the end of the starting frame";
    // The list as a whole is not loaded while its second step is still waiting for the next end of
    // frame.
    EXPECT_FALSE(list.IsLoaded());
    s.rt.Step();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].second, startFrame + 1);
    EXPECT_TRUE(list.IsLoaded()) << "loaded right after the second step";
}

TEST(LoadingInTurn, AStepThatIsNotLoadedHoldsBackTheNext) {
    DriverScene s;
    int polls = 0;
    std::uint64_t firstLoaded = 0, secondLoaded = 0;
    LoadingInTurn list;
    // The check is false for the first three polls and true on the fourth. With the first step
    // loading in frame F, the second loads in F + 4. The check counts its own calls, so polling it
    // more than once a frame would shorten that gap.
    list.AddStep([&] { firstLoaded = s.frame(); }, [&] { return ++polls > 3; });
    list.AddStep([&] { secondLoaded = s.frame(); });
    {
        Runtime::Scope scope(*s.rt);
        list.Load();
    }
    // The limit of 20 frames turns a list that hangs into a failed assertion instead of an endless
    // loop.
    s.rt.StepUntil([&] { return list.IsLoaded(); }, 20);
    ASSERT_TRUE(list.IsLoaded());
    EXPECT_EQ(secondLoaded - firstLoaded, 4u) << "three frames of waiting, then the next end of frame";
}

TEST(LoadingInTurn, AnEmptyListIsLoadedAsSoonAsItStarts) {
    DriverScene s;
    LoadingInTurn list;
    Runtime::Scope scope(*s.rt);
    list.Load();
    // No frame runs between Load and this check, so an empty list has to finish inside Load
    // itself.
    EXPECT_TRUE(list.IsLoaded());
}

TEST(LoadingInTurn, WithoutARunningDriverNothingLoadsAndTheReasonIsLogged) {
    test::TestRuntime rt;
    bool ran = false;
    LoadingInTurn list;
    list.AddStep([&] { ran = true; });
    {
        Runtime::Scope scope(*rt);
        list.Load();
    }
    // A few frames pass before the check, so a step that had been queued in spite of the error
    // would be noticed.
    rt.Step(3);
    EXPECT_FALSE(ran);
    EXPECT_EQ(rt.log.Count(LogLevel::Error, "LoadingInTurn needs a running GameMain; the list is not loaded"), 1);
}

TEST(LoadingAsync, IsLoadedOnlyWhenEveryStepIs) {
    // No runtime is created in this test: an asynchronous list calls its steps straight from Load
    // and needs neither a driver nor frames.
    LoadingAsync empty;
    EXPECT_TRUE(empty.IsLoaded());

    bool done = false;
    int loads = 0;
    LoadingAsync list;
    list.AddStep([&] { ++loads; });
    list.AddStep([&] { ++loads; }, [&] { return done; });
    EXPECT_FALSE(list.IsLoaded());
    list.Load();
    EXPECT_EQ(loads, 2) << "every step starts at once";
    EXPECT_FALSE(list.IsLoaded());
    // No frame or second Load follows, so IsLoaded has to ask the step's check afresh instead of
    // remembering its earlier answer.
    done = true;
    EXPECT_TRUE(list.IsLoaded());
}

TEST(GameMain, RunsItsTwoStepsAndLogsEverySceneLoad) {
    test::TestRuntime rt;
    std::vector<std::string> steps;
    auto& driver = rt->scenes().Active().CreateObject("GameMain").AddComponent<GameMain>();
    // Both hooks are set before the first frame, since the driver calls them while its own list
    // runs.
    driver.createNetworkManager = [&](GameMain&) { steps.push_back("create"); };
    driver.hostGame = [&](GameMain&) { steps.push_back("host"); };
    // The driver writes the scene line itself, so it has to outlive the load further down.
    rt->scenes().DontDestroyOnLoad(driver.gameObject());
    // MainLoading is null until the driver has built its list, hence the null check before
    // IsLoaded.
    rt.StepUntil([&] { return driver.MainLoading && driver.MainLoading->IsLoaded(); }, 10);
    EXPECT_EQ(steps, (std::vector<std::string>{"create", "host"}));
    {
        Runtime::Scope scope(*rt);
        EXPECT_EQ(GameMain::Instance(), &driver);
    }
    rt->scenes().LoadScene("Game");
    rt.Step();
    // The message is written at the Error level although it reports a normal load; counting
    // another level would find nothing.
    EXPECT_EQ(rt.log.Count(LogLevel::Error, "Scene loaded: Game"), 1);
}

}  // namespace
}  // namespace qs::game
