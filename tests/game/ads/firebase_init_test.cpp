// The analytics start-up: collection switched on once when available, and otherwise checks again
// after a pause that grows instead of at once.
#include "engine/game_object.h"
#include "game/ads/firebase_init.h"
#include "support/ads_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::AdsFixture;

// Checks how analytics start-up polls a scripted SDK for availability, reading its counts of
// checks and enable calls after stretches of stepped time. Scripts are set before Instance, which
// makes the object and begins the polling. Once an answer is Available, collection is enabled and
// both counts must stay still, here for 600 s.
TEST(FirebaseInit, AvailableAtTheFirstCheckEnablesCollectionOnceAndNothingElse) {
    AdsFixture f;
    FirebaseInit& analytics = FirebaseInit::Instance(*f.rt);
    EXPECT_EQ(&analytics, &FirebaseInit::Instance(*f.rt));
    EXPECT_EQ(analytics.gameObject().name(), "AnalyticsFirebase");
    f.StepSeconds(600, 0.1);
    EXPECT_EQ(f.analytics->checks, 1);
    EXPECT_EQ(f.analytics->enabled, 1);
    EXPECT_TRUE(analytics.collecting());
}

TEST(FirebaseInit, UnavailableChecksAgainAfterAGrowingPauseNotAtOnce) {
    AdsFixture f;
    f.scriptAnalytics = [](test::ScriptedAnalyticsSdk& sdk) {
        // This single answer serves all eleven checks of the test.
        sdk.answers = {DependencyStatus::UnavailableMissing};
        sdk.checkDelay = 0.2;
    };
    FirebaseInit& analytics = FirebaseInit::Instance(*f.rt);
    // Answers come 0.2 s after each check; the pauses are 2, 4, 8, 16 ... s, at most 300 s.
    struct Mark {
        double at;
        int checks;
    } marks[] = {{1, 1}, {2.2, 1}, {2.6, 2}, {6.3, 2}, {6.8, 3}, {15.5, 4}, {60, 5}, {600, 9}, {1200, 11}};
    double now = 0;
    for (const Mark& m : marks) {
        // Marks are absolute times, so only the difference is stepped.
        f.StepSeconds(m.at - now, 0.05);
        now = m.at;
        EXPECT_EQ(f.analytics->checks, m.checks) << "at " << m.at << " s";
    }
    EXPECT_EQ(analytics.nextPause(), FirebaseInit::MAX_RETRY_PAUSE);
    EXPECT_EQ(f.analytics->enabled, 0);
    EXPECT_FALSE(analytics.collecting());
}

TEST(FirebaseInit, ACheckThatBecomesAvailableLaterEnablesCollectionAndStops) {
    AdsFixture f;
    f.scriptAnalytics = [](test::ScriptedAnalyticsSdk& sdk) {
        sdk.answers = {DependencyStatus::UnavailableUpdateRequired, DependencyStatus::UnavailableOther,
                       DependencyStatus::Available};
    };
    FirebaseInit& analytics = FirebaseInit::Instance(*f.rt);
    // Pauses of 2 and 4 s put the third check well inside 20 s.
    f.StepSeconds(20, 0.05);
    EXPECT_EQ(f.analytics->checks, 3);
    EXPECT_EQ(f.analytics->enabled, 1);
    EXPECT_TRUE(analytics.collecting());
    f.StepSeconds(600, 0.1);
    EXPECT_EQ(f.analytics->checks, 3);
}

}  // namespace
}  // namespace qs::game
