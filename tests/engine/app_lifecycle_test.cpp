// The application's lifecycle as the game uses it: asking to quit ends the frame loop, and a
// window sent to the background and back pauses and resumes the application once per change.
#include "engine/app_lifecycle.h"
#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "support/quit_on_frame.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qs {
namespace {

using test::TestRuntime;

TEST(AppLifecycle, QuitEndsTheFrameLoopAfterTheFrameThatAskedForIt) {
    TestRuntime rt, other("other");
    auto& quitter = rt->scenes().Active().CreateObject("menu").AddComponent<test::QuitOnFrame>(3);
    const std::atomic<bool> stop{false};
    FrameLoopSettings loop;
    loop.framesPerSecond = 1000;
    loop.exitAfter = 60;  // only a loop that ignores the request gets this far
    RunFrameLoop(*rt, loop, stop);
    EXPECT_EQ(quitter.updates, 3);
    EXPECT_EQ(rt->clock().frameCount(), 3u);
    EXPECT_TRUE(AppLifecycle::Of(*rt).quitRequested());
    EXPECT_FALSE(AppLifecycle::Of(*other).quitRequested()) << "a quit belongs to its own runtime";

    RunFrameLoop(*rt, loop, stop);  // the request stands: a loop started after it steps nothing
    EXPECT_EQ(rt->clock().frameCount(), 3u);
}

TEST(AppLifecycle, BackgroundAndBackPauseAndResumeOncePerChange) {
    TestRuntime rt;
    AppLifecycle& app = AppLifecycle::Of(*rt);
    EXPECT_FALSE(app.paused()) << "a window starts in the foreground";
    std::vector<bool> raised;
    app.pauseChanged.Subscribe([&](bool paused) {
        EXPECT_EQ(app.paused(), paused) << "handlers read the new state";
        raised.push_back(paused);
    });
    struct Report {
        bool focused, minimised;
        std::vector<bool> expected;
    };
    const Report reports[] = {
        {true, false, {}},        // the same state again
        {false, false, {true}},   // focus lost
        {false, true, {}},        // then minimised: still paused
        {false, false, {}},       // restored without the focus
        {true, false, {false}},   // focus back
        {true, true, {true}},     // minimised while focused
        {true, true, {}},
        {true, false, {false}},   // restored
        {false, true, {true}},    // both at once: one pause
        {true, false, {false}},   // and one resume
    };
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        raised.clear();
        app.SetWindowState(reports[i].focused, reports[i].minimised);
        EXPECT_EQ(raised, reports[i].expected) << "report " << i;
        EXPECT_EQ(app.focused(), reports[i].focused);
        EXPECT_EQ(app.minimised(), reports[i].minimised);
    }
}

}  // namespace
}  // namespace qs
