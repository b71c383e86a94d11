// Preferences keep typed values, answer the caller's default for another type, and survive a
// restart of the runtime on a real SQLite file.
#include "engine/post_scope.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace qs {
namespace {

// Exercises stored preferences and the separation between runtimes, with a TestRuntime wrapped
// around each runtime under test. Where a directory is passed, values go into prefs.sqlite there,
// so a runtime opened later on the same directory reads what an earlier one wrote. The remaining
// tests check that statics, preferences and clocks belong to a single runtime, and that work
// posted from another thread waits for the next Step.
TEST(Preferences, SurviveARestartOfTheRuntime) {
    test::TempDir dir;
    {
        test::TestRuntime rt("first", dir.str());
        rt->prefs().SetInt("SpawnKey", 3);
        rt->prefs().SetFloat("IslandSize", 1.5f);
        rt->prefs().SetString("Language", "Russian");
        // The explicit length 12 keeps the embedded NUL: 7 characters of JSON, the NUL and 4 of
        // "tail". Without it the string would stop after the JSON and the test could not notice a
        // store that truncates.
        rt->prefs().SetString("Inventory", std::string("{\"a\":1}\0tail", 12));
        rt->prefs().SetInt("gone", 1);
        rt->prefs().DeleteKey("gone");
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.sqlite"));
    // The inner block has already destroyed the first runtime, so these values can only come from
    // the file. The runtime's name differs while the directory is the same, so the values must not
    // depend on the name.
    test::TestRuntime rt("second", dir.str());
    EXPECT_EQ(rt->prefs().GetInt("SpawnKey"), 3);
    EXPECT_EQ(rt->prefs().GetFloat("IslandSize"), 1.5f);
    EXPECT_EQ(rt->prefs().GetString("Language"), "Russian");
    EXPECT_EQ(rt->prefs().GetString("Inventory"), std::string("{\"a\":1}\0tail", 12));
    EXPECT_FALSE(rt->prefs().HasKey("gone"));
}

TEST(Preferences, AnotherTypeThanStoredAnswersTheDefault) {
    test::TestRuntime rt;
    auto& p = rt->prefs();
    p.SetInt("n", 7);
    p.SetFloat("f", 0.25f);
    p.SetString("s", "text");
    EXPECT_EQ(p.GetFloat("n", -1), -1);
    EXPECT_EQ(p.GetString("n", "d"), "d");
    EXPECT_EQ(p.GetInt("f", -1), -1);
    EXPECT_EQ(p.GetInt("s", -1), -1);
    EXPECT_EQ(p.GetInt("missing", 9), 9);
    EXPECT_TRUE(p.HasKey("n"));
    p.SetFloat("n", 2.0f);  // a key may change its type
    EXPECT_EQ(p.GetFloat("n"), 2.0f);
    EXPECT_EQ(p.GetInt("n", -1), -1);
}

TEST(Preferences, AnUnreadableFileIsReportedAndTheGameGoesOnInMemory) {
    test::TempDir dir;
    {
        std::ofstream bad(dir.path() / "prefs.sqlite");
        bad << "this is not a database, and it is long enough to be looked at by sqlite's header check";
    }
    test::TestRuntime rt("broken", dir.str());
    rt->prefs().SetInt("k", 1);
    EXPECT_EQ(rt->prefs().GetInt("k"), 1);
    EXPECT_TRUE(rt.log.Contains("Preferences")) << "the failure is logged";
}

struct Counter {
    int value = 0;
};

TEST(Runtimes, TwoSideBySideShareNoStatics) {
    test::TestRuntime a("a"), b("b");
    // Static gives one Counter per runtime, so b still sees the initial 0 after a writes 5.
    a->Static<Counter>().value = 5;
    EXPECT_EQ(b->Static<Counter>().value, 0);
    a->prefs().SetInt("k", 1);
    EXPECT_FALSE(b->prefs().HasKey("k"));
    a->clock().SetTimeScale(0);
    a.Step(10);
    b.Step(10);
    EXPECT_EQ(a->clock().time(), 0);
    EXPECT_NEAR(b->clock().time(), 10 * test::FRAME, 1e-9);
    EXPECT_EQ(Runtime::Current(), nullptr) << "Step restores the current runtime";
}

TEST(Runtimes, ActionsPostedFromAnotherThreadRunAtTheStartOfTheNextFrame) {
    test::TestRuntime rt;
    std::vector<int> order;
    std::thread worker([&] { rt->Post([&] { order.push_back(1); }); });
    worker.join();
    // The worker has been joined, so the action is certainly queued by now; an empty list shows
    // that Post itself does not run it.
    EXPECT_TRUE(order.empty());
    rt.Step();
    EXPECT_EQ(order, std::vector<int>{1});
}

TEST(Runtimes, WhatAScopePostedIsDroppedWhenTheScopeGoesFirst) {
    test::TestRuntime rt;
    std::vector<int> order;
    auto kept = std::make_unique<PostScope>(*rt.runtime);
    auto gone = std::make_unique<PostScope>(*rt.runtime);
    std::thread worker([&] {
        kept->Post([&] { order.push_back(1); });
        gone->Post([&] { order.push_back(2); });
        rt->Post([&] { order.push_back(3); });
    });
    worker.join();
    gone.reset();  // its provider went away before the frame
    rt.Step();
    EXPECT_EQ(order, (std::vector<int>{1, 3})) << "one queue, in the order posted";
}

}  // namespace
}  // namespace qs
