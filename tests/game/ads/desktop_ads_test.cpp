// The desktop SDKs against a real HTTPS server on 127.0.0.1: an image ad is fetched, shown in the
// game's UI and tracked; responses without a usable creative are no fill and the game goes on;
// with no ad server the providers are never ready; analytics posts to the measurement endpoint
// only when it is configured and not switched off.
#include "engine/http/http_client.h"
#include "engine/preferences.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/runtime_textures.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/advertising_viewer.h"
#include "game/ads/desktop_ads_sdks.h"
#include "game/ads/firebase_init.h"
#include "game/ads/measurement_analytics_sdk.h"
#include "game/ads/video_ads_manager.h"
#include "game/startup/config_loader.h"
#include "support/https_test_server.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <thread>

namespace qs::game {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::TestRoute;

// Runs the desktop ad and analytics SDKs end to end against a local HTTPS server. The ad tests
// route a unit's path to a VAST answer from ImageVast, which names the picture made by Png and the
// tracking paths; the SDK fetches both, AdOverlay shows the picture, and the server's request
// counts prove the tracking. Answers arrive on other threads, so the tests wait through
// StepWhileThreadsWork and use fixed frame counts where game time itself is measured. Tests that
// need untouched settings or several start-ups make a local runtime beside the fixture's.
std::string Png(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 200);
    std::string out;
    stbi_write_png_to_func([](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<char*>(data), size); },
                           &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

// Builds one in-line ad whose links all lead back to the test server: the picture at /ad.png, the
// impression at /imp and the complete event at /done. The 64 by 32 size matches the picture that
// SetUp routes.
std::string ImageVast(const HttpsTestServer& server) {
    return "<VAST version=\"4.0\"><Ad id=\"t1\"><InLine><AdSystem>test</AdSystem>"
           "<Impression>" + server.Url("/imp") + "</Impression><Creatives><Creative><NonLinearAds>"
           "<NonLinear width=\"64\" height=\"32\"><StaticResource creativeType=\"image/png\">" + server.Url("/ad.png") +
           "</StaticResource></NonLinear><TrackingEvents><Tracking event=\"complete\">" + server.Url("/done") +
           "</Tracking></TrackingEvents></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>";
}

// Steps until `done`: while an answer is on its way, waits for the HTTP client to have it, and
// between frames lets the SDK threads take their turn. Bounded by real time, never a guessed sleep.
bool StepWhileThreadsWork(test::TestRuntime& rt, const std::function<bool()>& done) {
    // The deadline is real time, while rt.Step moves game time, so a slow answer cannot be
    // mistaken for a long game.
    const auto until = std::chrono::steady_clock::now() + 20s;
    http::HttpClient& client = http::HttpClient::Of(*rt);
    while (!done()) {
        // Looked at only after done() has failed, so a condition met on the last pass still
        // returns true.
        if (std::chrono::steady_clock::now() > until) return false;
        // Blocks for at most 50 ms per frame while a request is open. Without it, frames would
        // spin on and game clocks would run far ahead of the real network.
        if (client.InFlight() > 0) client.WaitForResult(50ms);
        rt.Step();
        std::this_thread::yield();
    }
    return true;
}

// Member order matters: the server is declared first and so destroyed last, after the runtime
// whose client talks to it, and settings refers into rt and must follow it.
struct DesktopAdsTest : ::testing::Test {
    HttpsTestServer server;
    test::TestRuntime rt;
    AdsSettings& settings = AdsServices::Of(*rt).settings;

    void SetUp() override {
        // Gives the client the test server's certificate file before any request is made, so that
        // its HTTPS connection can be verified.
        http::HttpClient::Of(*rt).Configure({.caFile = server.caFile()});
        settings.adServer = server.Url("/vast");
        // Short countdowns, in seconds, keep the stepped frame counts small; the labels "Reward in
        // 2" and "Skip in 1" come from these two values.
        settings.rewardAfter = 2;
        settings.skipAfter = 1;
        server.Route("/ad.png", {.body = Png(64, 32), .contentType = "image/png"});
        server.Route("/imp", {.body = "", .contentType = "text/plain"});
        server.Route("/done", {.body = "", .contentType = "text/plain"});
    }
    // Must equal the path and query the SDK forms from adServer and the unit id, since it serves
    // both as route and as key for counting requests.
    std::string UnitPath(const std::string& unit) { return "/vast?unit=" + unit; }
    bool StepUntil(const std::function<bool()>& done) { return StepWhileThreadsWork(rt, done); }
    // Returns null when no overlay is active, which covers a hidden banner as well as a closed ad.
    AdOverlay* Overlay() { return rt->scenes().FindObjectOfType<AdOverlay>(); }
};

TEST_F(DesktopAdsTest, ARewardedImageAdIsShownWithACountdownTrackedAndRewarded) {
    server.Route(UnitPath(settings.rewardedId), {.body = ImageVast(server)});
    AdMobManager manager(*rt, MakeDesktopMobileAdsSdk(*rt, settings));
    int loadsEnded = 0;
    // Subscribed before Init, so the end of the first load cannot be missed.
    AdMobManager::onAdsLoad(*rt).Subscribe([&] { ++loadsEnded; });
    manager.Init(nullptr);
    ASSERT_TRUE(StepUntil([&] { return loadsEnded == 1; }));
    ASSERT_TRUE(manager.IsSupportAndReady(AdsManager::AdTypes::Rewarded));
    int successes = 0;
    manager.Show([&] { ++successes; }, nullptr);
    AdOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->kind(), AdOverlay::Kind::Rewarded);
    EXPECT_FALSE(overlay->closable());
    EXPECT_EQ(overlay->label(), "Reward in 2");
    EXPECT_FALSE(overlay->Close()) << "no closing before the countdown ends";
    auto* picture = rt->scenes().FindObjectOfType<ui::RawImage>();
    ASSERT_NE(picture, nullptr);
    // The image component holds only a texture key; the decoded pixels are looked up in
    // RuntimeTextures, which is also where the last check sees them released.
    auto pixels = ui::RuntimeTextures::Of(*rt).Find(picture->texture);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->width, 64);
    EXPECT_EQ(pixels->height, 32);
    EXPECT_TRUE(server.WaitForRequests("/imp", 1, 10s)) << "the impression is requested when shown";
    // The impression goes out on showing, but completion must wait for the countdown.
    EXPECT_EQ(server.Count("/done"), 0);
    rt.Step(110);  // 1.83 s
    EXPECT_EQ(successes, 0);
    // Brings the total to 120 frames, which is 2 s at 60 frames a second and matches rewardAfter.
    rt.Step(10);  // the countdown is over; the reward reaches the game through the SDK's thread
    ASSERT_TRUE(StepWhileThreadsWork(rt, [&] { return successes == 1; }));
    EXPECT_TRUE(overlay->closable());
    EXPECT_EQ(overlay->label(), "Close");
    EXPECT_TRUE(server.WaitForRequests("/done", 1, 10s)) << "the completion is requested when watched";
    // The ad stays open after the reward until it is closed here. The overlay pointer must not be
    // used after this, because the ad is taken down.
    overlay->closeButton()->Press();
    ASSERT_TRUE(StepUntil([&] { return rt.log.Count("AdMobManager Reward::Show OnClosed") == 1; }));
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(ui::RuntimeTextures::Of(*rt).size(), 0u) << "the creative's pixels go with the ad";
}

TEST_F(DesktopAdsTest, ASkippableImageAdCanBeClosedAfterAFewSecondsAndTheGameGoesOn) {
    server.Route(UnitPath(settings.videoInterstitialId), {.body = ImageVast(server)});
    VideoAdsManager manager(*rt, MakeDesktopVideoAdsSdk(*rt, settings));
    manager.Init(nullptr);
    int finished = 0;
    // Asked for straight after Init, before anything has loaded, so the request has to be held
    // until the picture arrives; hence the wait for the overlay.
    manager.ShowSkipped([&] { ++finished; });
    ASSERT_TRUE(StepUntil([&] { return Overlay() != nullptr; }));
    AdOverlay* overlay = Overlay();
    EXPECT_EQ(overlay->kind(), AdOverlay::Kind::Skippable);
    EXPECT_EQ(overlay->label(), "Skip in 1");
    overlay->closeButton()->Press();
    EXPECT_NE(Overlay(), nullptr) << "the button is not interactable yet";
    // 65 frames are about 1.08 s, just past skipAfter. The end of the countdown only enables the
    // button; the action waits for the press.
    rt.Step(65);
    EXPECT_EQ(finished, 0);
    overlay->closeButton()->Press();
    ASSERT_TRUE(StepUntil([&] { return finished == 1; }));
    EXPECT_TRUE(server.WaitForRequests("/done", 1, 10s));
    EXPECT_TRUE(server.WaitForRequests("/imp", 1, 10s));
}

TEST_F(DesktopAdsTest, AResponseWithoutAUsableCreativeIsNoFillAndTheActionRunsAtOnce) {
    // Each row breaks a different stage: the ad's content, its XML, the size of the answer (4 <<
    // 20 is 4,194,304 bytes), the HTTP status, and the picture itself.
    struct Case {
        const char* name;
        TestRoute route;
        const char* reason;
    } cases[] = {
        {"no creative", {.body = "<VAST version=\"4.0\"/>"}, "no in-line ad with an https image creative"},
        {"malformed", {.body = "<VAST><Ad><InLine>"}, "not well-formed XML"},
        {"huge", {.hugeBytes = 4u << 20}, "the ad request failed"},
        {"server error", {.status = 500}, "the ad request failed: HTTP 500"},
        {"not an image", {.body = "SUBSTITUTE"}, "the image cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoute route = c.route;
        // This row needs a valid VAST with the server's own links, so its body is filled in here
        // and the picture route is spoilt instead. It is the last row, so the changed /ad.png
        // affects no other.
        if (std::string(c.name) == "not an image") {
            route.body = ImageVast(server);
            server.Route("/ad.png", {.body = "not a picture", .contentType = "image/png"});
        }
        server.Route(UnitPath(settings.videoInterstitialId), route);
        // All rows share one runtime, so an earlier row's failure line would otherwise satisfy the
        // checks below.
        rt.log.Clear();
        VideoAdsManager manager(*rt, MakeDesktopVideoAdsSdk(*rt, settings));
        manager.Init(nullptr);
        int finished = 0;
        manager.ShowSkipped([&] { ++finished; });
        ASSERT_TRUE(StepUntil([&] { return finished == 1; }));
        EXPECT_TRUE(rt.log.Contains("Error loading Ad Unit: Interstitial_Android - NO_FILL - "));
        EXPECT_TRUE(rt.log.Contains(c.reason));
        EXPECT_EQ(Overlay(), nullptr);
    }
}

TEST_F(DesktopAdsTest, WithNoAdServerTheServiceSaysSoOnceAndEveryPlaceGoesOnAtOnce) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        test::TestRuntime local;
        AdsServices& services = AdsServices::Of(*local);
        services.systemLanguage = [language] { return std::string(language); };
        services.hasNetwork = [] { return true; };
        AdvertisingViewer& viewer = AdvertisingViewer::Instance(*local);
        local.Step(600);
        EXPECT_TRUE(viewer.adsServices().empty()) << "no provider is made";
        int successes = 0, failures = 0, finished = 0;
        for (AdsCallPlaces place : {AdsCallPlaces::willBeReborn, AdsCallPlaces::LoadingAd})
            viewer.ShowRewarded([&] { ++successes; }, [&] { ++failures; }, nullptr, place);
        viewer.ShowSkipping([&] { ++finished; }, nullptr, AdsCallPlaces::NewGameAd);
        EXPECT_EQ(successes, 2);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(local.log.CountContaining("Advertisements are off"), 1) << local.log.Text();
        EXPECT_EQ(local.log.CountContaining(LogLevel::Warning, ""), 0) << local.log.Text();
        EXPECT_EQ(local.log.CountContaining("РЕКЛАМА"), 0) << local.log.Text();
        EXPECT_EQ(local->scenes().FindObjectOfType<AdOverlay>(), nullptr);
    }
}

TEST_F(DesktopAdsTest, TheBannerIsATopStripWhereTheSceneSwitchAllowsIt) {
    server.Route(UnitPath(settings.bannerId), {.body = ImageVast(server)});
    // Saved before the scene loads and the manager starts. The key begins with the scene's name,
    // so Lobby allows a banner and Game, which has no entry, does not.
    ConfigLoader::SaveConfigData(*rt, "<Config><Lobby_Banner_Quarrystead_Android>True"
                                      "</Lobby_Banner_Quarrystead_Android></Config>");
    rt->scenes().RegisterScene("Lobby", [](Scene&) {});
    rt->scenes().RegisterScene("Game", [](Scene&) {});
    rt->scenes().LoadScene("Lobby");
    rt.Step();
    AdMobManager manager(*rt, MakeDesktopMobileAdsSdk(*rt, settings));
    manager.Init(nullptr);
    ASSERT_TRUE(StepUntil([&] { return manager.isBannerReady() && Overlay() != nullptr; }));
    AdOverlay* banner = Overlay();
    EXPECT_EQ(banner->kind(), AdOverlay::Kind::Banner);
    auto* strip = rt->scenes().FindObjectOfType<ui::RawImage>();
    ASSERT_NE(strip, nullptr);
    auto* r = strip->gameObject().GetComponent<ui::RectTransform>();
    // Both anchors sit at y = 1 and span x from 0 to 1, so the strip stretches along the top edge
    // and sizeDelta.y is its full height.
    EXPECT_EQ(r->anchorMin, glm::vec2(0, 1));
    EXPECT_EQ(r->anchorMax, glm::vec2(1, 1));
    EXPECT_EQ(r->sizeDelta.y, AdOverlay::BANNER_HEIGHT);
    rt->scenes().LoadScene("Game");  // no switch for the game scene
    rt.Step(2);
    EXPECT_EQ(Overlay(), nullptr) << "hidden";
    rt->scenes().LoadScene("Lobby");
    rt.Step(2);
    EXPECT_EQ(Overlay(), banner) << "the same strip, shown again";
    // One request across two visits to the lobby: the banner was kept while hidden, not fetched
    // again.
    EXPECT_EQ(server.Count(UnitPath(settings.bannerId)), 1);
}

TEST_F(DesktopAdsTest, ADownloadedConfigurationSwitchesTheRespawnAdOff) {
    // The keys carry a suffix that the call places do not, and the lower-case "true" must be read
    // like "True".
    server.Route("/Config.xml", {.body = "<Config><Ads><willBeReborn_Quarrystead_Android>False"
                                         "</willBeReborn_Quarrystead_Android><NewGameAd_Quarrystead_Android>true"
                                         "</NewGameAd_Quarrystead_Android></Ads></Config>"});
    server.Route(UnitPath(settings.rewardedId), {.body = ImageVast(server)});
    AdsServices& services = AdsServices::Of(*rt);
    services.systemLanguage = [] { return std::string("English"); };
    services.hasNetwork = [] { return true; };
    // The address has to be configured before LoadConfig asks for the file.
    ConfigLoader::Configure(*rt, {.url = server.Url("/Config.xml")});
    ConfigLoader::LoadConfig(*rt);
    AdvertisingViewer& viewer = AdvertisingViewer::Instance(*rt);
    int loadsEnded = 0;
    AdMobManager::onAdsLoad(*rt).Subscribe([&] { ++loadsEnded; });
    // Waits for the loaded ad as well as the configuration. Otherwise the immediate respawn below
    // could come from having no ad ready instead of from the switch.
    ASSERT_TRUE(StepUntil([&] { return ConfigLoader::isDataReady(*rt) && loadsEnded == 1; }));
    int respawned = 0;
    viewer.ShowRewarded([&] { ++respawned; }, nullptr, nullptr, AdsCallPlaces::willBeReborn);
    EXPECT_EQ(respawned, 1) << "no ad: the player respawns at once";
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_TRUE(viewer.IsNeedShow(AdsCallPlaces::NewGameAd));
    int loaded = 0;
    viewer.ShowRewarded([&] { ++loaded; }, nullptr, nullptr, AdsCallPlaces::LoadingAd);  // not switched: shown
    // The same loaded ad is shown for a place without a switch, which proves it was available all
    // along.
    EXPECT_NE(Overlay(), nullptr);
    EXPECT_EQ(loaded, 0);
}

TEST_F(DesktopAdsTest, AnalyticsPostsTheSessionStartOnlyWhenConfiguredAndNotSwitchedOff) {
    server.Route("/mp/collect", {.status = 204});
    struct Case {
        const char* name;
        const char* id;
        const char* secret;
        bool off;
        bool sends;
        int checks;  // at least this many dependency checks; 0: none at all, and one line saying analytics is off
    } cases[] = {
        {"configured", "G-TEST", "s3cret", false, true, 1},
        {"no measurement id", "", "s3cret", false, false, 0},
        {"no secret", "G-TEST", "", false, false, 0},
        {"switched off", "G-TEST", "s3cret", true, false, 1},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestRuntime local;
        http::HttpClient::Of(*local).Configure({.caFile = server.caFile()});
        AdsSettings s;
        s.measurementId = c.id;
        s.apiSecret = c.secret;
        s.analyticsEndpoint = server.Url("/mp/collect");
        AdsServices::Of(*local).settings = s;
        if (c.off) local->prefs().SetInt(std::string(ANALYTICS_OFF_PREF), 1);
        FirebaseInit& analytics = FirebaseInit::Instance(*local);
        if (c.sends) {
            ++expected;
            ASSERT_TRUE(StepWhileThreadsWork(local, [&] { return analytics.collecting() && http::HttpClient::Of(*local).InFlight() == 0; }));
        } else {
            local.Step(600);
            EXPECT_FALSE(analytics.collecting());
            if (c.checks > 0) {
                EXPECT_GE(analytics.checksStarted(), c.checks);
            } else {
                EXPECT_EQ(analytics.checksStarted(), 0) << "nothing configured is never asked";
                EXPECT_EQ(local.log.CountContaining("Analytics is off"), 1) << local.log.Text();
                EXPECT_FALSE(local.log.Contains("checking again"));
            }
        }
        EXPECT_EQ(server.Count("/mp/collect?measurement_id=G-TEST&api_secret=s3cret"), expected);
    }
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_NE(requests.back().body.find("\"name\":\"session_start\""), std::string::npos) << requests.back().body;
    EXPECT_NE(requests.back().body.find("\"client_id\""), std::string::npos);
}

TEST_F(DesktopAdsTest, SwitchingAnalyticsOffStopsSendingAtOnce) {
    server.Route("/mp/collect", {.status = 204});
    AdsSettings s;
    s.measurementId = "G-TEST";
    s.apiSecret = "s3cret";
    s.analyticsEndpoint = server.Url("/mp/collect");
    MeasurementAnalyticsSdk sdk(*rt, s);
    sdk.SetAnalyticsCollectionEnabled(true);
    rt.Step(2);
    EXPECT_TRUE(sdk.SendEvent("user_engagement"));
    rt->prefs().SetInt(std::string(ANALYTICS_OFF_PREF), 1);
    // Collection is still enabled on the SDK here; the preference alone must stop the event, so it
    // has to be read at each send and not just at the start.
    EXPECT_FALSE(sdk.SendEvent("user_engagement"));
}

}  // namespace
}  // namespace qs::game
