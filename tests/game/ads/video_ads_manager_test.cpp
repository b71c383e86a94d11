// The second provider on the scriptable SDK: ready once asked to start, each request loads and
// then shows, and what runs for each way an ad can end.
#include "game/ads/video_ads_manager.h"
#include "support/ads_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::AdsFixture;
using Outcome = test::ScriptedVideoAdsSdk::ShowOutcome;

// These tests drive VideoAdsManager against a scripted SDK whose outcome for each ad unit is set
// beforehand. A test sets the script, calls Init and a show method, then steps the runtime so that
// the SDK's answers arrive, and finally compares callbacks, load and show counts and log lines.
// Nothing is answered until time is stepped, which lets a test check the state between the request
// and its answer. The two unit names are the keys under which the SDK is scripted and counted.
constexpr const char* REWARDED = "Rewarded_Android";
constexpr const char* INTERSTITIAL = "Interstitial_Android";

// Joins the manager to the scripted SDK on the base fixture's runtime. The manager takes ownership
// of the SDK, so the test keeps a plain pointer for scripting and counting.
struct VideoFixture : AdsFixture {
    VideoFixture() {
        auto sdk = std::make_unique<test::ScriptedVideoAdsSdk>(*rt);
        // Taken before the move below, after which the local pointer is empty.
        video = sdk.get();
        manager = std::make_unique<VideoAdsManager>(*rt, std::move(sdk));
    }
    // The manager has to go while the base fixture's runtime still stands, since it was built on
    // it.
    ~VideoFixture() { manager.reset(); }
    std::unique_ptr<VideoAdsManager> manager;
};

TEST(VideoAdsManager, IsReadyAsSoonAsInitReturnsAndNotAfterTheSdkReportsAFailedStart) {
    VideoFixture f;
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    int started = 0;
    // Set before Init, but the failure is reported only once time has been stepped. Until then the
    // manager counts as ready.
    f.video->initOutcome = test::ScriptedVideoAdsSdk::InitOutcome::Fail;
    f.manager->Init([&] { ++started; });
    // The callback has run inside Init, with no frame stepped in between, so it does not tell
    // whether the SDK really started.
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    EXPECT_TRUE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Skippable));
    f.StepSeconds(1.1);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error,
                             "VideoAdsManager: ads initialization failed: INTERNAL_ERROR - initialization failed"),
              1);
    // The late failure report takes the readiness back, although the start callback has already
    // run.
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
}

// A rewarded request reports success only when the ad was completed and failure only when it could
// not be loaded or shown; a skipped or unknown ending runs neither callback. An interstitial has a
// single callback, which runs once for every ending in the table, errors included, so the game can
// go on.
TEST(VideoAdsManager, ARequestLoadsThenShowsAndEachEndingRunsWhatTheGameExpects) {
    struct Case {
        const char* name;
        bool rewarded;
        test::ScriptedVideoAdsSdk::Unit unit;
        // A completed rewarded ad counts two loads and one show: one load for the request, and one
        // that follows the ending and is not shown. The other rows load once, and no fill gives no
        // show.
        int successes, failures, loads, shows;
        const char* line;  // logged on the way, or null
    } cases[] = {
        {"rewarded watched to the end", true, {.show = Outcome::Completed}, 1, 0, 2, 1,
         " [RewardedAds :: OnShowComplete] Rewarded ad completed"},
        {"rewarded skipped", true, {.show = Outcome::Skipped}, 0, 0, 1, 1, nullptr},
        {"rewarded ended unknown", true, {.show = Outcome::Unknown}, 0, 0, 1, 1, nullptr},
        {"rewarded no fill", true, {.fill = false}, 0, 1, 1, 0, "Error loading Ad Unit Rewarded_Android: NO_FILL - No fill"},
        {"rewarded show fails", true, {.show = Outcome::ShowFails}, 0, 1, 1, 1,
         "Error showing Ad Unit Rewarded_Android: INTERNAL_ERROR - could not show"},
        {"interstitial completed", false, {.show = Outcome::Completed}, 1, 0, 1, 1, "Showing Ad: Interstitial_Android"},
        {"interstitial skipped", false, {.show = Outcome::Skipped}, 1, 0, 1, 1, nullptr},
        {"interstitial clicked then completed", false, {.show = Outcome::Completed, .clickFirst = true}, 1, 0, 1, 1,
         nullptr},
        {"interstitial no fill", false, {.fill = false}, 1, 0, 1, 0,
         "Error loading Ad Unit: Interstitial_Android - NO_FILL - No fill"},
        {"interstitial show fails", false, {.show = Outcome::ShowFails}, 1, 0, 1, 1,
         "Error showing Ad Unit Interstitial_Android: INTERNAL_ERROR - could not show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the counts and the log from zero.
        VideoFixture f;
        const std::string unit = c.rewarded ? REWARDED : INTERSTITIAL;
        // The outcome has to be scripted before the request that will meet it.
        f.video->units[unit] = c.unit;
        f.manager->Init(nullptr);
        int successes = 0, failures = 0;
        if (c.rewarded)
            f.manager->Show([&] { ++successes; }, [&] { ++failures; });
        else
            f.manager->ShowSkipped([&] { ++successes; });
        EXPECT_EQ(f.video->Shows(unit), 0) << "shown only once loaded";
        // Ten seconds leave room for the load, the show and the reload after it, so a second show
        // would be caught as well.
        f.StepSeconds(10);
        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(f.video->Loads(unit), c.loads);
        EXPECT_EQ(f.video->Shows(unit), c.shows) << "the silent reload is never shown";
        if (c.line) {
            EXPECT_EQ(f.rt.log.Count(c.line), 1);
        }
    }
}

TEST(VideoAdsManager, ARewardedRequestLogsItsLoadAtTheRequest) {
    VideoFixture f;
    f.manager->Init(nullptr);
    f.manager->Show(nullptr, nullptr);
    // No frame has been stepped yet, so this line marks the request and not a finished load. The
    // request also has to accept null callbacks.
    EXPECT_EQ(f.rt.log.Count(" [RewardedAds :: LoadAd] Ad Loaded:  Rewarded_Android"), 1);
}

TEST(VideoAdsManager, TheBannerSitsTopCentreAndFollowsTheSceneSwitch) {
    VideoFixture f;
    f.rt->scenes().RegisterScene("Lobby", [](Scene&) {});
    f.rt->scenes().RegisterScene("Game", [](Scene&) {});
    f.rt->scenes().LoadScene("Lobby");
    // The scene switch is followed by a frame before the manager starts, so the banner begins with
    // the lobby as its scene.
    f.rt.Step();
    f.manager->Init(nullptr);
    f.StepSeconds(1);
    EXPECT_EQ(f.rt.log.Count("Banner loaded"), 1);
    EXPECT_TRUE(f.manager->banner()->IsBannerIncluded());
    EXPECT_EQ(f.video->bannerPosition, video_ads::BannerPosition::TOP_CENTER);
    EXPECT_FALSE(f.video->bannerVisible) << "no key for the lobby: hidden";
    // The key is the scene's name followed by "_Banner", so this turns the banner on for Game and
    // leaves the lobby without a setting.
    f.SetRemote("Game_Banner", "True");
    f.rt->scenes().LoadScene("Game");
    f.rt.Step();
    EXPECT_TRUE(f.video->bannerVisible);
    f.StepSeconds(10);
    // The scene switch and ten further seconds cause no new load; the banner already loaded is
    // shown again.
    EXPECT_EQ(f.video->bannerLoads, 1) << "loaded until the first success only";
}

}  // namespace
}  // namespace qs::game
