// The time of day over the in-memory network: it runs on at the content's pace on the server and
// on every client alike, a client shows the server's hour (also one that joins late), the server
// alone sets it, and "hh:mm" reads as an hour.
#include "game/hud/game_ui_canvas_controller.h"
#include "game/world/network_day_cycle.h"
#include "support/spine_session.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::NetworkDayCycle;

NetworkDayCycle& DayOf(TestRuntime& t) {
    auto* world = game::WorldState::Instance(*t.runtime);
    EXPECT_NE(world, nullptr);
    return *world->GetComponent<NetworkDayCycle>();
}
float HourShown(TestRuntime& t) { return voxel::VoxelWorld::Instance(*t.runtime)->timeOfDay; }

TEST(DayCycle, ClockTimesReadAsHours) {
    const struct {
        const char* text;
        std::optional<float> hours;
    } cases[] = {{"00:00", 0.0f}, {"9:30", 9.5f}, {"18:45", 18.75f}, {"23:59", 23.0f + 59.0f / 60}, {"24:00", {}},
                 {"12:60", {}},  {"12", {}},      {"12:5", {}},     {":30", {}},                    {"ab:cd", {}},
                 {"-1:00", {}},  {"123:00", {}},  {"", {}}};
    for (const auto& c : cases) {
        const std::optional<float> got = NetworkDayCycle::ParseClock(c.text);
        ASSERT_EQ(got.has_value(), c.hours.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.hours) << c.text;
        }
    }
}

class DayCycleSession : public ::testing::Test {
protected:
    SpineSession s;
};

TEST_F(DayCycleSession, EveryClientShowsTheServersHourAndItRunsOnAtTheDaysPace) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    NetworkDayCycle& server = DayOf(host);
    ASSERT_GT(server.dayLength, 0);
    const float before = server.timeOfDay();
    constexpr int FRAMES = 600;  // ten seconds of game time
    s.group.Step(FRAMES);
    const float expected = before + static_cast<float>(FRAMES * FRAME * 24 / server.dayLength);
    EXPECT_NEAR(server.timeOfDay(), expected, 1e-3);
    EXPECT_NEAR(HourShown(host), server.timeOfDay(), 1e-4) << "the host's sky follows its clock";
    EXPECT_NEAR(HourShown(c1), server.timeOfDay(), 0.01) << "the client runs on from what it heard";

    ASSERT_TRUE(server.SetTimeOfDay(21.5f));
    s.group.Step(2);
    EXPECT_NEAR(HourShown(c1), 21.5f, 0.01) << "a set hour reaches the client at once";
    TestRuntime& late = s.Join("late");
    s.group.Step(2);
    EXPECT_NEAR(HourShown(late), server.timeOfDay(), 0.01) << "a late joiner starts from the server's hour";
}

TEST_F(DayCycleSession, OnlyTheServerSetsTheHourAndOnlyToAnHourOfTheDay) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    NetworkDayCycle& client = DayOf(c1);
    const float shown = HourShown(c1);
    EXPECT_FALSE(client.SetTimeOfDay(3));
    EXPECT_TRUE(c1.log.Contains("called when server was not active"));
    s.group.Step();
    EXPECT_NEAR(HourShown(c1), shown, 0.01);
    for (float bad : {-1.0f, 24.0f, std::nanf("")}) EXPECT_FALSE(DayOf(host).SetTimeOfDay(bad)) << bad;
    EXPECT_TRUE(host.log.Contains("is not an hour of the day"));
}

TEST_F(DayCycleSession, ADayOfNoLengthStandsStill) {
    TestRuntime& host = s.Host();
    NetworkDayCycle& server = DayOf(host);
    server.dayLength = 0;
    ASSERT_TRUE(server.SetTimeOfDay(6));
    s.group.Step(120);
    EXPECT_FLOAT_EQ(server.timeOfDay(), 6);
    EXPECT_FLOAT_EQ(HourShown(host), 6);
}

TEST(DayCycleConsole, TheHostsTimeLineSetsEveryonesClockAndAClientsIsRefused) {
    SpineSession s;
    TestRuntime& host = s.Host();
    TestRuntime& client = s.Join("c1");
    auto console = [](TestRuntime& t) { return dynamic_cast<game::GameUICanvasController*>(voxel::VoxelWorld::Instance(*t)->ui()); };
    ASSERT_TRUE(console(host) && console(client));
    console(host)->SubmitConsoleLine("/time 18:30");
    EXPECT_NEAR(DayOf(host).timeOfDay(), 18.5f, 0.01f);
    ASSERT_TRUE(s.group.StepUntil([&] { return std::abs(HourShown(client) - 18.5f) < 0.05f; }, 60)) << HourShown(client);
    console(client)->SubmitConsoleLine("/time 6:00");
    s.group.Step(3);
    EXPECT_NEAR(DayOf(host).timeOfDay(), 18.5f, 0.05f) << "a client does not set the island's clock";
    EXPECT_TRUE(client.log.Contains("Only the host sets the time of day."));
}

}  // namespace
}  // namespace qs::test
