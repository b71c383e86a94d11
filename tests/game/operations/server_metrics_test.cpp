// A dedicated server's metrics as a monitoring system scrapes them, over HTTP on 127.0.0.1: well
// formed exposition text whose figures follow the server (a player who joins and leaves).
#include "game/operations/server_metrics.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "support/plain_http.h"
#include "support/spine_session.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace qs::test {
namespace {

// Every sample line of `text`, checked against the exposition format on the way: a family's
// HELP and TYPE come before its samples, each sample is `name{labels} number`.
std::map<std::string, std::string> Samples(const std::string& text) {
    std::map<std::string, std::string> out;
    std::set<std::string> typed;
    const std::regex sample(R"(^(quarrystead_[a-z_]+)(\{[a-z]+="[a-z0-9.]+"\})? (-?[0-9][0-9.e+-]*)$)");
    const std::regex type(R"(^# TYPE (quarrystead_[a-z_]+) (gauge|counter|summary)$)");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.rfind("# HELP ", 0) == 0) continue;
        if (std::regex_match(line, m, type)) {
            typed.insert(m[1].str());
            continue;
        }
        EXPECT_TRUE(std::regex_match(line, m, sample)) << "not a sample: " << line;
        std::string family = m[1].str();
        for (const char* suffix : {"_sum", "_count"})
            if (!typed.count(family) && family.ends_with(suffix)) family.resize(family.size() - std::strlen(suffix));
        EXPECT_TRUE(typed.count(family)) << "no TYPE before " << line;
        out[m[1].str() + m[2].str()] = m[3].str();
    }
    return out;
}

TEST(ServerMetrics, AScrapeReadsTheRunningServersFigures) {
    SpineSession session;
    TestRuntime& server = session.Dedicated();
    game::ServerMetrics metrics(*server.runtime);
    std::string error;
    ASSERT_TRUE(metrics.Start("127.0.0.1", 0, error)) << error;
    // Only the creature the test makes: the island's spawners stay quiet.
    for (auto& p : session.World().MobSpawners)
        if (p) p->Prefabs.clear();
    for (auto& p : session.World().MobRepeatedSpawners)
        if (p) p->prefab.clear();
    TestRuntime& client = session.Join("one");

    session.group.Step(70);  // past a rewrite of the text
    const PlainHttpAnswer joined = PlainHttpGet(metrics.port(), "/metrics");
    ASSERT_EQ(joined.status, 200);
    auto s = Samples(joined.body);
    EXPECT_EQ(s["quarrystead_up"], "1");
    EXPECT_EQ(s["quarrystead_players"], "1");
    EXPECT_EQ(s["quarrystead_max_players"], "16");
    EXPECT_EQ(s["quarrystead_creatures"], "0");
    EXPECT_EQ(s["quarrystead_connections"], "1");
    EXPECT_EQ(s["quarrystead_connections_closed_total{reason=\"left\"}"], "0");
    EXPECT_GT(std::stod(s["quarrystead_network_sent_bytes_total"]), 100);
    EXPECT_GT(std::stod(s["quarrystead_network_received_bytes_total"]), 10);
    EXPECT_GT(std::stoi(s["quarrystead_chunks_loaded"]), 0);
    EXPECT_TRUE(s.count("quarrystead_frame_seconds{quantile=\"0.99\"}"));
    EXPECT_EQ(s["quarrystead_saves_total{result=\"written\"}"], "0");

    Runtime& r = *server.runtime;
    GameObject* pig = r.templates().Instantiate("Pig", r.scenes().Active(), {0, 200, 0});
    ASSERT_NE(pig, nullptr);
    ASSERT_TRUE(net::NetworkServer::For(r).Spawn(*pig));
    session.group.Step(70);
    EXPECT_EQ(Samples(PlainHttpGet(metrics.port(), "/metrics").body)["quarrystead_creatures"], "1");

    net::NetworkManager::Of(*client.runtime)->StopClient();
    session.group.Step(70);
    s = Samples(PlainHttpGet(metrics.port(), "/metrics").body);
    EXPECT_EQ(s["quarrystead_players"], "0");
    EXPECT_EQ(s["quarrystead_connections_closed_total{reason=\"left\"}"], "1");
}

}  // namespace
}  // namespace qs::test
