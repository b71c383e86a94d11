// The ad service selection: which provider a run gets, the place switches, and the outcomes the
// game relies on — it always goes on, and a skippable ad cannot hold it up forever.
#include "engine/game_object.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/advertising_viewer.h"
#include "game/ads/video_ads_manager.h"
#include "support/ads_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::AdsFixture;

// Drives the ad viewer with scripted SDKs and hand-stepped game time, and judges it by the actions
// it runs and the lines it logs. A test sets language, network, settings and script hooks on a
// fresh AdsFixture before the first Instance call, because that start-up picks the provider and
// makes its SDK, which the fixture then exposes as f.video or f.mobile. Counters raised inside the
// actions show whether an outcome came before the Show call returned or only after stepped time.
constexpr const char* NO_READY = "РЕКЛАМА: Готовых сервисов нет";
// Begins with the whole of NO_READY, so the tests count the retries by their warning level and
// this line by its full text.
constexpr const char* NO_READY_FINAL = "РЕКЛАМА: Готовых сервисов нет. Показываем сообщение об ошибке";

// Runs three frames after the first use, so that adsServices() is filled when the caller reads it.
// Loading an ad takes longer: tests that need one ready step about two more seconds.
AdvertisingViewer& StartViewer(AdsFixture& f) {
    AdvertisingViewer& v = AdvertisingViewer::Instance(*f.rt);
    f.rt.Step(3);
    return v;
}

TEST(AdvertisingViewer, TheSystemLanguagePicksExactlyOneProvider) {
    struct Case {
        const char* language;
        bool second;
    } cases[] = {{"Russian", true}, {"English", false}, {"German", false}, {"Unknown", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new fixture for each language, since the viewer is made once per runtime and would
        // keep the first row's provider.
        AdsFixture f(c.language);
        AdvertisingViewer& v = StartViewer(f);
        ASSERT_EQ(v.adsServices().size(), 1u);
        EXPECT_EQ(dynamic_cast<VideoAdsManager*>(v.adsServices()[0].get()) != nullptr, c.second);
        EXPECT_EQ(dynamic_cast<AdMobManager*>(v.adsServices()[0].get()) != nullptr, !c.second);
        EXPECT_EQ(f.video != nullptr, c.second) << "the other provider's SDK is never even made";
        EXPECT_EQ(f.mobile != nullptr, !c.second);
        EXPECT_EQ(v.gameObject().name(), "Advert");
        f.StepSeconds(1.5);
        // The text for the Russian row ends in a blank with no provider name after it, so the
        // expected line has to be chosen per row.
        EXPECT_EQ(f.rt.log.Count(c.second ? "РЕКЛАМА: Сервис инициализирован "
                                          : "РЕКЛАМА: Сервис инициализирован AdMobManager"),
                  1);
    }
}

TEST(AdvertisingViewer, WithNoReadyProviderTriesTwentyTimesThenGoesOnOnce) {
    AdsFixture f;
    f.scriptMobile = [](test::ScriptedMobileAdsSdk& sdk) { sdk.initDelay = 1000; };  // never started
    AdvertisingViewer& v = StartViewer(f);
    int successes = 0, failures = 0;
    v.ShowRewarded([&] { ++successes; }, [&] { ++failures; }, [] { FAIL() << "never run"; }, AdsCallPlaces::willBeReborn);
    // No frame is stepped after the call, so all twenty attempts, the final line and the success
    // action happen before ShowRewarded returns.
    EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, NO_READY), 20);
    EXPECT_EQ(f.rt.log.Count(NO_READY_FINAL), 1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    // The final line comes after the last warning, and the success after both.
    auto lines = f.rt.log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, NO_READY_FINAL);
    // Further frames would expose a second success from a retry or a late provider answer.
    f.StepSeconds(5);
    EXPECT_EQ(successes, 1);
}

TEST(AdvertisingViewer, ASwitchedOffPlaceOrNoNetworkGoesOnAtOnceWithoutAskingAProvider) {
    // Success comes at once in every row, so it cannot tell a switched-off place from one with no
    // ready provider. The asks column does: it expects the twenty warnings that only a search for
    // a provider leaves.
    struct Case {
        const char* name;
        const char* remote;  // value of willBeReborn, or null for none
        bool network;
        bool asks;
    } cases[] = {
        {"False", "False", true, false},  {"lower case", "false", true, false}, {"upper case", "FALSE", true, false},
        {"True", "True", true, true},     {"absent", nullptr, true, true},     {"no network", nullptr, false, false},
        {"neither word", "maybe", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsFixture f;
        // Set before StartViewer, so the switch is in place by the time the viewer looks at it. A
        // null leaves the place without any value, which counts as allowed.
        if (c.remote) f.SetRemote("willBeReborn", c.remote);
        f.network = c.network;
        AdvertisingViewer& v = StartViewer(f);
        int successes = 0;
        v.ShowRewarded([&] { ++successes; }, nullptr, nullptr, AdsCallPlaces::willBeReborn);
        EXPECT_EQ(successes, 1) << "the player respawns at once";
        EXPECT_EQ(f.rt.log.Count("AdvertisingViewer WaitReady"), 1);
        // Nothing has loaded three frames after the start, so asking means twenty failed attempts;
        // a place that is off or a missing network must log none.
        EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, NO_READY), c.asks ? 20 : 0);
        if (std::string(c.name) == "neither word") {
            EXPECT_TRUE(f.rt.log.Contains("is 'maybe', neither True nor False; the default applies"));
        }
    }
}

TEST(AdvertisingViewer, ARewardedAdRunsSuccessOnceTheRewardIsEarned) {
    AdsFixture f;
    AdvertisingViewer& v = StartViewer(f);
    f.StepSeconds(2);  // adapters checked, both ads loaded
    int successes = 0, failures = 0;
    v.ShowRewarded([&] { ++successes; }, [&] { ++failures; }, nullptr, AdsCallPlaces::LoadingAd);
    EXPECT_EQ(f.rt.log.Count("РЕКЛАМА: Выбрана служба AdMobManager"), 1);
    EXPECT_EQ(f.rt.log.Count("AdvertisingViewer  WaitReady  success"), 1);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, NO_READY), 0);
    // Unlike the case with no ready provider, success must not run inside the call; it waits for
    // the reward.
    EXPECT_EQ(successes, 0) << "the provider owns the actions now";
    f.StepSeconds(2.2);  // the scripted reward comes 2 s after the show
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
}

TEST(AdvertisingViewer, ShowSkippingWithUndefinedAndNoNetworkFinishesAtOnce) {
    AdsFixture f;
    f.network = false;
    AdvertisingViewer& v = StartViewer(f);
    f.StepSeconds(2);
    int finished = 0;
    v.ShowSkipping([&] { ++finished; }, [] { FAIL() << "never run"; }, AdsCallPlaces::Undefined);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.rt.log.Count("AdvertisingViewer ShowSkipping successcallback"), 1);
    // The SDK is made even without a network, so its counter can be read, and zero proves that the
    // finish did not come from a shown ad.
    EXPECT_EQ(f.mobile->shows, 0);
}

TEST(AdvertisingViewer, ASkippableAdThatNeverEndsIsCutOffByTheTimeLimit) {
    struct Case {
        const char* name;
        float limit;
        test::ScriptedVideoAdsSdk::ShowOutcome outcome;
        // Checked in a window around this value: with 30.1 the action must not have run at 29.8 s
        // and must have run by 30.3 s.
        double finishedBy;  // seconds after the call; < 0: not within the test
    } cases[] = {
        {"never ends, default limit", 30, test::ScriptedVideoAdsSdk::ShowOutcome::Never, 30.1},
        {"never ends, short limit", 8, test::ScriptedVideoAdsSdk::ShowOutcome::Never, 8.1},
        {"ends by itself first", 30, test::ScriptedVideoAdsSdk::ShowOutcome::Completed, 3.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsFixture f("Russian");
        // The limit is changed before the viewer exists, so the value holds from its start-up on.
        AdsServices::Of(*f.rt).settings.skippableTimeLimit = c.limit;
        f.scriptVideo = [&](test::ScriptedVideoAdsSdk& sdk) { sdk.units["Interstitial_Android"].show = c.outcome; };
        AdvertisingViewer& v = StartViewer(f);
        f.StepSeconds(2);
        int finished = 0;
        v.ShowSkipping([&] { ++finished; }, nullptr, AdsCallPlaces::NewGameAd);
        f.StepSeconds(c.finishedBy - 0.3);
        EXPECT_EQ(finished, 0) << "not before the ad or the limit ends it";
        f.StepSeconds(0.5);
        EXPECT_EQ(finished, 1);
        // Long enough to pass the 30 s limit after an ad that ended near 3.8 s, so a limit left
        // running would show up as a second finish.
        f.StepSeconds(40);
        EXPECT_EQ(finished, 1) << "once, whichever came first";
        EXPECT_EQ(f.rt.log.Contains("did not end within"), c.outcome == test::ScriptedVideoAdsSdk::ShowOutcome::Never);
    }
}

TEST(AdvertisingViewer, AProviderWhoseStartFailsIsLoggedKeptAndNeverReady) {
    AdsFixture f("Russian");
    f.scriptVideo = [](test::ScriptedVideoAdsSdk& sdk) { sdk.initThrows = true; };
    AdvertisingViewer& v = StartViewer(f);
    f.StepSeconds(2);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Error,
                             "РЕКЛАМА: Ошибка при попытке инициализировать сервис : the ads SDK is missing"),
              1);
    // The failed provider stays in the list, so what keeps it from being used is its readiness,
    // not its absence.
    ASSERT_EQ(v.adsServices().size(), 1u);
    int successes = 0, finished = 0;
    v.ShowRewarded([&] { ++successes; }, nullptr, nullptr, AdsCallPlaces::willBeReborn);
    v.ShowSkipping([&] { ++finished; }, nullptr, AdsCallPlaces::NewGameAd);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(finished, 1);
    // Neither unit was requested, so both actions above came from the viewer giving up rather than
    // from an ad.
    EXPECT_EQ(f.video->Loads("Rewarded_Android") + f.video->Loads("Interstitial_Android"), 0);
}

TEST(AdvertisingViewer, WithoutAFailActionAProviderFailureIsLoggedAsSkipped) {
    AdsFixture f("Russian");
    f.scriptVideo = [](test::ScriptedVideoAdsSdk& sdk) { sdk.units["Rewarded_Android"].fill = false; };
    AdvertisingViewer& v = StartViewer(f);
    int successes = 0;
    // Called before the ad has loaded. The provider takes the request and fails it later, so
    // success stays at 0, whereas a viewer that finds no ready provider runs success itself.
    v.ShowRewarded([&] { ++successes; }, nullptr, nullptr, AdsCallPlaces::willBeReborn);
    f.StepSeconds(1);
    EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, "Реклама была пропущена"), 1);
    EXPECT_EQ(successes, 0);
}

TEST(AdvertisingViewer, InstanceIsMadeOnceAndInitialisedOnFirstUse) {
    AdsFixture f;
    AdvertisingViewer& a = AdvertisingViewer::Instance(*f.rt);
    // Asked for again before any frame has run, so the single initialization counted below also
    // covers two calls that both precede the start-up.
    AdvertisingViewer& b = AdvertisingViewer::Instance(*f.rt);
    EXPECT_EQ(&a, &b);
    f.rt.Step(3);
    EXPECT_EQ(a.adsServices().size(), 1u);
    EXPECT_EQ(f.mobile->initializations, 1);
}

}  // namespace
}  // namespace qs::game
