// The Google provider on the scriptable SDK: the adapter wait, loading ahead and reloading, the
// refused load before initialisation, and the banner switch.
#include "game/ads/ad_mob_manager.h"
#include "support/ads_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::AdsFixture;
namespace ma = mobile_ads;

// Runs the ad manager against a scripted SDK in simulated time, checking its state, the SDK's call
// counters and the log. The fixture hands the SDK over to the manager but keeps the mobile
// pointer, through which tests script adapters and load results before Init and count calls
// afterwards. Init steps one frame, then StepSeconds carries the manager through the adapter wait,
// the first loads and the reloads. Times are checked just before and just after they fall due, so
// the order and length of the steps matter.
struct AdMobFixture : AdsFixture {
    AdMobFixture() {
        auto sdk = std::make_unique<test::ScriptedMobileAdsSdk>(*rt);
        // Taken before the move, after which the manager owns the SDK; the pointer is good only as
        // long as the manager lives.
        mobile = sdk.get();
        manager = std::make_unique<AdMobManager>(*rt, std::move(sdk));
    }
    ~AdMobFixture() { manager.reset(); }
    void Init() {
        manager->Init([this] { ++started; });
        rt.Step();
    }
    std::unique_ptr<AdMobManager> manager;
    int started = 0;
};

// An adapter that never gets ready delays the start but does not prevent it: after five checks the
// manager counts as initialised and starts loading all the same.
TEST(AdMobManager, WaitsForTheAdaptersOneSecondPerCheckAndAtMostFiveChecks) {
    struct Case {
        const char* name;
        std::map<std::string, ma::AdapterStatus> adapters;
        double readyAfter;  // seconds after the SDK's start
        int rounds;
    } cases[] = {
        {"all ready", {{"A", {ma::AdapterState::Ready, "ok"}}, {"B", {ma::AdapterState::Ready, "ok"}}}, 1, 1},
        {"none at all", {}, 1, 1},
        {"one never ready",
         {{"A", {ma::AdapterState::Ready, "ok"}}, {"B", {ma::AdapterState::NotReady, "timeout"}}},
         5,
         5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdMobFixture f;
        f.mobile->adapters = c.adapters;
        f.Init();  // the SDK reports its start at the end of this frame
        EXPECT_EQ(f.mobile->requestConfigurations, 1);
        // Together with the next step this brackets the moment: for five rounds nothing may have
        // happened at 4.9 seconds, and all must be done at 5.1.
        f.StepSeconds(c.readyAfter - 0.1);
        EXPECT_FALSE(f.manager->isInitialized());
        EXPECT_EQ(f.started, 0);
        f.StepSeconds(0.2);
        EXPECT_TRUE(f.manager->isInitialized());
        EXPECT_EQ(f.started, 1);
        EXPECT_EQ(f.rt.log.Count("AdMobManager::InitAdapters cycle, round start"), c.rounds);
        EXPECT_EQ(f.rt.log.Count("AdMobManager::InitAdapters onSuccessfulInit "), 1);
        if (!c.adapters.empty()) {
            EXPECT_EQ(f.rt.log.Count(LogLevel::Warning,
                                     "AdMobManager::WaitAllNetworkReady Class A Ready (description ok)"),
                      c.rounds)
                << "every adapter is logged every round";
        }
        // The first ads are requested by the initialisation itself, without anyone asking for
        // them.
        EXPECT_EQ(f.mobile->rewardedLoads, 1);
        EXPECT_EQ(f.mobile->interstitialLoads, 1);
    }
}

// Asking for readiness is more than a query: when no ad is there, it also tries to load one.
// Before initialisation that attempt ends in an error entry and the SDK sees no request.
TEST(AdMobManager, ARewardedAdAskedForBeforeInitialisationIsNotReadyAndItsLoadRefused) {
    AdMobFixture f;
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    EXPECT_EQ(f.rt.log.Count("AdMobManager::IsSupportAndReady adType Rewarded"), 1);
    EXPECT_EQ(f.rt.log.Count("AdMobManager::IsSupportAndReady rewardedAd: False; _isRewardedLoading False"), 1);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error,
                             "AdMobManager::RequestAndLoadRewardedAd return state _isRewardedLoading False; "
                             "_isInitialized False"),
              1);
    EXPECT_EQ(f.mobile->rewardedLoads, 0);
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Skippable));
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error,
                             "AdMobManager::RequestAndLoadInterstitialAd return state _isInterstitialLoading False; "
                             "_isInitialized False"),
              1);
}

TEST(AdMobManager, AfterARewardANewAdIsRequestedThreeSecondsLaterAndUntilLoadedItIsNotReady) {
    AdMobFixture f;
    f.Init();
    // Covers the one-second adapter wait and the first load.
    f.StepSeconds(2);
    ASSERT_TRUE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    int successes = 0;
    f.manager->Show([&] { ++successes; }, [] { FAIL() << "this provider never runs the fail action"; });
    EXPECT_EQ(f.rt.log.Count("AdMobManager Reward::Show SHOOOOOOOOOOOOW"), 1);
    // The used ad is still held, so the manager has to recognise it as shown; the SDK counts one
    // show, and the second success action must not run later either.
    f.manager->Show([&] { ++successes; }, nullptr);  // shown already: nothing happens
    EXPECT_EQ(f.mobile->shows, 1);
    f.StepSeconds(2.1);  // reward earned 2 s after the show
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(f.rt.log.Count("AdMobManager::Show OnUserEarnedReward"), 1);
    EXPECT_EQ(f.mobile->rewardedLoads, 1);
    f.StepSeconds(1.2);
    EXPECT_EQ(f.rt.log.Count("AdMobManager Reward::Show OnClosed"), 1);
    // Counted from the show, the steps add up to 4.9 seconds. The reward came at 2, so the reload
    // is due at 5, and the step to 5.2 passes it. The close in between does not restart the delay.
    f.StepSeconds(1.6);  // 2.9 s after the reward
    EXPECT_EQ(f.mobile->rewardedLoads, 1);
    f.StepSeconds(0.3);
    EXPECT_EQ(f.mobile->rewardedLoads, 2);
    EXPECT_EQ(f.rt.log.Count("AdMobManager::RequestAndLoadRewardedAd ad requested"), 2);
    // The shown ad counts as not loaded; the one loading is not loaded yet.
    f.rt.log.Clear();
    // The old ad object still exists while the new one loads, so holding an ad is not enough to be
    // ready. The log was cleared to count this one query.
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    EXPECT_EQ(f.rt.log.Count("AdMobManager::IsSupportAndReady rewardedAd: True; _isRewardedLoading True"), 1);
    f.StepSeconds(0.6);
    EXPECT_TRUE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(f.mobile->eventsOnScriptThread);
}

TEST(AdMobManager, AnInterstitialRunsItsActionWhenClosedAndTheNextIsLoadedThreeSecondsLater) {
    AdMobFixture f;
    f.Init();
    f.StepSeconds(2);
    ASSERT_TRUE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Skippable));
    int finished = 0;
    f.manager->ShowSkipped([&] { ++finished; });
    // Here the action and the reload delay both hang on the close, not on a reward: closed at 3
    // seconds, the next load is due at 6 and found at 6.1.
    f.StepSeconds(3.1);  // closed 3 s after the show
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.rt.log.Count("AdMobManager::ShowSkipping OnAdClosed"), 1);
    EXPECT_EQ(f.mobile->interstitialLoads, 1);
    f.StepSeconds(3);
    EXPECT_EQ(f.mobile->interstitialLoads, 2);
    EXPECT_EQ(f.mobile->interstitialsDestroyed, 1) << "the previous interstitial is destroyed";
}

TEST(AdMobManager, AFailedLoadIsLoggedAndNotReadyAskingAgainLoadsAgain) {
    AdMobFixture f;
    f.mobile->rewarded.fill = false;
    int loadsEnded = 0;
    // Subscribed before Init, so the end of the first load cannot be missed.
    AdMobManager::onAdsLoad(*f.rt).Subscribe([&] { ++loadsEnded; });
    f.Init();
    f.StepSeconds(2);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, "AdMobManager::RequestAndLoadRewardedAd::OnAdFailedToLoad message No fill"),
              1);
    EXPECT_EQ(loadsEnded, 1);
    // This question itself starts the second load counted below, even though the answer is still
    // no.
    EXPECT_FALSE(f.manager->IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    EXPECT_EQ(f.mobile->rewardedLoads, 2);
}

// The key is made of the scene's name and "_Banner". A scene without a key keeps the banner
// hidden, even when it has loaded.
TEST(AdMobManager, TheBannerFollowsTheRemoteSwitchOfTheActiveScene) {
    struct Case {
        const char* name;
        const char* lobbySwitch;  // value of Lobby_Banner, or null for none
        bool visible;
    } cases[] = {{"no key", nullptr, false}, {"True", "True", true}, {"False", "false", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdMobFixture f;
        f.rt->scenes().RegisterScene("Lobby", [](Scene&) {});
        f.rt->scenes().RegisterScene("Game", [](Scene&) {});
        f.rt->scenes().LoadScene("Lobby");
        f.rt.Step();
        // In place before Init, so the value is known when the loaded banner is first shown or
        // hidden.
        if (c.lobbySwitch) f.SetRemote("Lobby_Banner", c.lobbySwitch);
        f.Init();
        f.StepSeconds(2);
        EXPECT_TRUE(f.manager->isBannerReady());
        EXPECT_EQ(f.mobile->bannerLoads, 1);
        EXPECT_EQ(f.rt.log.Count("Banner loaded loaded"), 1);
        EXPECT_EQ(f.rt.log.Count("Banner loaded response id =  scripted-response"), 1);
        EXPECT_EQ(f.mobile->bannerVisible, c.visible);
        // One call in all, whichever way the switch stands: the decision is not repeated every
        // frame.
        EXPECT_EQ(f.mobile->bannerShows + f.mobile->bannerHides, 1);
        f.rt->scenes().LoadScene("Game");  // no switch for the game scene
        f.rt.Step();
        // In the "True" case this is a real change, since the banner was visible until the scene
        // changed.
        EXPECT_FALSE(f.mobile->bannerVisible);
    }
}

TEST(AdMobManager, ABannerThatFailsIsLoadedAgainEveryFiveSeconds) {
    AdMobFixture f;
    f.mobile->bannerFill = false;
    f.Init();
    f.StepSeconds(1.1);
    EXPECT_EQ(f.mobile->bannerLoads, 1);
    // Loads fall at about 1, 6 and 11 seconds, all within the 11.6 that have passed; a fourth
    // would come near 16.
    f.StepSeconds(10.5);
    EXPECT_EQ(f.mobile->bannerLoads, 3);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error, "Banner loaded failed No fill"), 3);
    EXPECT_FALSE(f.manager->isBannerReady());
}

}  // namespace
}  // namespace qs::game
