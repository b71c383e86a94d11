// The program starts the ad service selection and analytics once, in that order, from its
// start-up holder; a dedicated server starts neither.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/ads/firebase_init.h"
#include "game/app/program.h"
#include "game/startup/scene_keyword.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(StartUpServices, TheProgramStartsAdsAndAnalyticsOnceAcrossSceneLoads) {
    for (bool dedicated : {false, true}) {
        SCOPED_TRACE(dedicated ? "dedicated" : "game");
        test::TempDir dir;
        ProgramOptions options;
        options.dataDir = dir.path().string();
        options.dedicated = dedicated;
        auto runtime = MakeProgramRuntime(options, "game");
        Runtime& r = *runtime;
        AdsServices::Of(r).systemLanguage = [] { return std::string("English"); };
        r.scenes().LoadScene(SceneKeyword::LOBBY);
        for (int i = 0; i < 5; ++i) r.Step(1.0 / 60);
        r.scenes().LoadScene(SceneKeyword::LOBBY);  // a second visit starts nothing again
        for (int i = 0; i < 5; ++i) r.Step(1.0 / 60);
        AdvertisingViewer* viewer = AdvertisingViewer::Existing(r);
        auto analytics = r.scenes().FindObjectsOfType<FirebaseInit>();
        if (dedicated) {
            EXPECT_EQ(viewer, nullptr);
            EXPECT_TRUE(analytics.empty());
            continue;
        }
        ASSERT_NE(viewer, nullptr);
        // Nothing is configured here: both say so once and never start anything.
        EXPECT_TRUE(viewer->adsServices().empty());
        ASSERT_EQ(analytics.size(), 1u);
        EXPECT_EQ(analytics[0]->checksStarted(), 0);
        EXPECT_EQ(&viewer->gameObject(), &analytics[0]->gameObject()) << "both on the one start-up holder";
        EXPECT_EQ(r.scenes().FindObjectsOfType<AdvertisingViewer>().size(), 1u);
    }
}

}  // namespace
}  // namespace qs::game
