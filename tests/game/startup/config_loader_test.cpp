// The remote configuration: flattening a document into keys, refusing bad documents, and the
// download's retry rules against a real HTTPS server on 127.0.0.1.
#include "game/startup/config_loader.h"

#include "engine/http/http_client.h"
#include "engine/runtime.h"
#include "game/startup/coroutine_container.h"
#include "support/https_test_server.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using namespace std::chrono_literals;
using Table = std::map<std::string, std::string>;

// Drives ConfigLoader at three levels: documents handed straight to SaveConfigData, settings and
// offline waits without a server, and real downloads through LoadConfig. An accepted document is
// flattened into the runtime's table, marks the data ready and raises OnDataLoaded; a refused one
// does none of these. Later documents add to the table instead of replacing it, and TryGetValue
// reads it by a key joined from a name and two suffixes. A download advances as the runtime is
// stepped, so the download tests alternate between waiting in real time for the server and
// stepping game time.
TEST(ConfigLoaderDocument, LeavesAnywhereAreEntriesAndRepeatedNamesGetSuffixes) {
    struct Case {
        const char* what;
        std::string xml;
        Table expected;
    } cases[] = {
        {"repeated names", "<r><a>1</a><a>2</a><a>3</a></r>", {{"a", "1"}, {"a_0", "2"}, {"a_1", "3"}}},
        {"three levels deep", "<r><g><h><NewGameAd_Quarrystead_Android>True</NewGameAd_Quarrystead_Android></h></g></r>",
         {{"NewGameAd_Quarrystead_Android", "True"}}},
        {"groups and attributes are not keys", R"(<r x="1"><ads on="no"><a k="v">yes</a></ads><b/></r>)",
         {{"a", "yes"}, {"b", ""}}},
        {"namespace prefixes dropped", R"(<c:r xmlns:c="urn:c"><c:a>1</c:a><a>2</a></c:r>)", {{"a", "1"}, {"a_0", "2"}}},
        {"text and CDATA together", "<r><a>x<![CDATA[<y>]]>z &amp; w</a></r>", {{"a", "x<y>z & w"}}},
        {"a single leaf root", "<a>only</a>", {{"a", "only"}}},
        // A real name that looks like a suffix takes that place; the repeat moves on to the next.
        {"suffix already taken", "<r><a_0>s</a_0><a>1</a><a>2</a></r>", {{"a_0", "s"}, {"a", "1"}, {"a_1", "2"}}},
        // Entities of a DOCTYPE are never read: the reference stays as text, no file is opened.
        {"external entity", R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY xxe SYSTEM "file:///etc/hostname">]><r><a>&xxe;</a></r>)",
         {{"a", "&xxe;"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh runtime for each row, since the table lives with it: in a shared one the second
        // row's "a" would be stored under a suffix.
        test::TestRuntime rt;
        int raised = 0;
        ConfigLoader::OnDataLoaded(*rt).Subscribe([&] { ++raised; });
        EXPECT_TRUE(ConfigLoader::SaveConfigData(*rt, c.xml));
        // The whole table is compared, so an extra key fails too. The first repeat gets suffix 0,
        // the next 1, which is why three "a" leaves become a, a_0 and a_1.
        EXPECT_EQ(ConfigLoader::Data(*rt), c.expected);
        EXPECT_TRUE(ConfigLoader::isDataReady(*rt));
        EXPECT_EQ(raised, 1);
    }
}

TEST(ConfigLoaderDocument, DeeplyNestedDocumentIsWalkedWithoutRecursion) {
    std::string xml;
    // At 100000 levels a walk that called itself once per level could exhaust the call stack.
    for (int i = 0; i < 100000; ++i) xml += "<g>";
    xml += "<a>deep</a>";
    for (int i = 0; i < 100000; ++i) xml += "</g>";
    test::TestRuntime rt;
    // The document takes 3 bytes to open and 4 to close each level, about 700000 in all. That is
    // over the default limit of 262144, so the limit is raised to 1048576 to let the depth be what
    // is tested.
    ConfigLoader::Configure(*rt, {.maxBodyBytes = 1 << 20});
    EXPECT_TRUE(ConfigLoader::SaveConfigData(*rt, xml));
    EXPECT_EQ(ConfigLoader::Data(*rt), (Table{{"a", "deep"}}));
}

TEST(ConfigLoaderDocument, DocumentsThatAreNotWellFormedStoreNothing) {
    struct Case {
        const char* what;
        std::string xml;
        const char* reason;  // fragment of the warning
    } cases[] = {
        {"empty", "", "No document element found"},
        {"plain text", "not xml at all", "not a well-formed XML document"},
        {"mismatched end tag", "<r><a>1</b></r>", "Start-end tags mismatch"},
        {"unclosed", "<r><a>1</a>", "not a well-formed XML document"},
        {"two roots", "<a>1</a><b>2</b>", "2 root elements"},
        {"too large", "<r><a>" + std::string(300 * 1024, 'x') + "</a></r>", "more than 262144"},
    };
    // The last row holds 300 * 1024 = 307200 characters, above the default limit of 262144 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestRuntime rt;
        int raised = 0;
        ConfigLoader::OnDataLoaded(*rt).Subscribe([&] { ++raised; });
        std::string why;
        EXPECT_FALSE(ConfigLoader::SaveConfigData(*rt, c.xml, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // The reason handed back to the caller and the one in the log are the same text.
        EXPECT_TRUE(rt.log.Contains("Remote configuration refused: " + why));
        EXPECT_TRUE(ConfigLoader::Data(*rt).empty());
        EXPECT_FALSE(ConfigLoader::isDataReady(*rt));
        EXPECT_EQ(raised, 0);
    }
}

TEST(ConfigLoaderDocument, SecondDocumentKeepsTheFirstValuesUnderThePlainKeys) {
    test::TestRuntime rt;
    ASSERT_TRUE(ConfigLoader::SaveConfigData(*rt, "<r><NewGameAd_Quarrystead_Android>True</NewGameAd_Quarrystead_Android></r>"));
    // The plain key is taken by the first document, so this value goes to the _0 key and lookups
    // go on returning "True".
    ASSERT_TRUE(ConfigLoader::SaveConfigData(*rt, "<r><NewGameAd_Quarrystead_Android>False</NewGameAd_Quarrystead_Android></r>"));
    std::string value;
    // Makes rt the current runtime, which the TryGetValue overload without a runtime argument
    // relies on.
    Runtime::Scope scope(*rt);
    ASSERT_TRUE(ConfigLoader::TryGetValue("NewGameAd", ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value));
    EXPECT_EQ(value, "True");
    EXPECT_EQ(ConfigLoader::Data(*rt).at("NewGameAd_Quarrystead_Android_0"), "False");
}

TEST(ConfigLoaderLookup, NothingIsFoundBeforeAnyDownloadAndTheSuffixesAreAdded) {
    test::TestRuntime rt;
    std::string value = "unchanged";
    EXPECT_FALSE(ConfigLoader::TryGetValue(*rt, "NewGameAd", ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value));
    // A miss leaves the output alone, so a caller can put a default in it beforehand.
    EXPECT_EQ(value, "unchanged");
    ASSERT_TRUE(ConfigLoader::SaveConfigData(*rt, "<r><NewGameAd>plain</NewGameAd><NewGameAd_Quarrystead_Android>1</NewGameAd_Quarrystead_Android></r>"));
    // Both the bare and the suffixed name are stored; getting "1" rather than "plain" shows that
    // the suffixed key is the one read.
    EXPECT_TRUE(ConfigLoader::TryGetValue(*rt, "NewGameAd", ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value));
    EXPECT_EQ(value, "1");
    // There is no fallback to the bare name, although "NewGameAd" is in the table.
    EXPECT_FALSE(ConfigLoader::TryGetValue(*rt, "NewGameAd", "_Other", ConfigLoader::PLATFORM_PREFIX, value));
}

TEST(ConfigLoaderSettings, DocumentAddressComesFromTheHostOrAWholeUrl) {
    test::TestRuntime rt;
    EXPECT_EQ(ConfigLoader::CONFIG_URL(*rt), "");
    ConfigLoader::Configure(*rt, {.host = "config.quarrystead.test"});
    EXPECT_EQ(ConfigLoader::FTP_URL(*rt), "https://config.quarrystead.test:2221/");
    EXPECT_EQ(ConfigLoader::CONFIG_URL(*rt), "https://config.quarrystead.test:2221/Config.xml");
    // With both set, the whole address wins, including its port and file name.
    ConfigLoader::Configure(*rt, {.host = "config.quarrystead.test", .url = "https://127.0.0.1:4443/c.xml"});
    EXPECT_EQ(ConfigLoader::CONFIG_URL(*rt), "https://127.0.0.1:4443/c.xml");
}

TEST(ConfigLoaderSettings, WithoutAServerItSaysSoOnceAndNeverDownloads) {
    test::TestRuntime rt;
    // The handle is empty because no download was started, and the second call does not repeat the
    // log line.
    EXPECT_FALSE(ConfigLoader::LoadConfig(*rt));
    EXPECT_FALSE(ConfigLoader::LoadConfig(*rt));
    rt.Step(5);
    EXPECT_EQ(rt.log.Count(LogLevel::Info,
                           "Remote configuration is off: no configuration server is set (--config-host or --config-url)"),
              1);
    EXPECT_EQ(http::HttpClient::Of(*rt).InFlight(), 0u);
}

TEST(ConfigLoaderOffline, FiftyWaitsOfThreeSecondsThenTheFinalLine) {
    test::TestRuntime rt;
    int asked = 0;
    // Counts the attempts and reports no network each time, so an attempt ends in a wait and not
    // in a request.
    ConfigLoader::Configure(*rt, {.host = "config.quarrystead.test", .reachability = [&] {
                                      ++asked;
                                      return NetworkReachability::NotReachable;
                                  }});
    const std::string finalLine = "Fail get to connect:https://config.quarrystead.test:2221/Config.xml. All repeats.";
    ASSERT_TRUE(ConfigLoader::LoadConfig(*rt));
    // Attempts fall at 0, 3, 6 and so on up to 147 s, which makes 50. The last is followed by a
    // wait too, so the final line is due at 150 s.
    rt.Step(1489, 0.1);  // 148.9 s of game time: the last wait has not ended
    EXPECT_EQ(rt.log.Count(finalLine), 0);
    EXPECT_EQ(asked, 50);
    // Now at 150.9 s: the error appears once and no further attempt is made.
    rt.Step(20, 0.1);
    EXPECT_EQ(rt.log.Count(LogLevel::Error, finalLine), 1);
    EXPECT_EQ(asked, 50);
    EXPECT_FALSE(rt.log.Contains("Wait retry")) << "offline attempts send nothing and log nothing";
    EXPECT_EQ(http::HttpClient::Of(*rt).InFlight(), 0u);
}

// Against the real server: each test serves one route as the configuration document.
struct ConfigDownload : ::testing::Test {
    test::HttpsTestServer server;
    test::TestRuntime rt;
    // Built from server, so it must stay declared after it. The runtime, also declared later, is
    // destroyed before the server.
    std::string url = server.Url("/Config.xml");
    int loaded = 0;

    void SetUp() override {
        // The test server's certificate is verified against its own CA file; without it the HTTPS
        // connection would be refused.
        http::HttpClient::Of(*rt).Configure({.caFile = server.caFile()});
        // The limit of 65536 bytes is the number expected in the error text, and the short timeout
        // keeps the hanging case quick.
        ConfigLoader::Configure(*rt, {.url = url, .maxBodyBytes = 64 * 1024, .requestTimeout = 0.5});
        ConfigLoader::OnDataLoaded(*rt).Subscribe([this] { ++loaded; });
    }
    // Attempts count from 0, so the first failure reads "Wait retry:0".
    std::string RetryLine(const std::string& error, int attempt) const {
        return "Fail get to connect:" + url + ".<b>Error:</b>" + error + " Wait retry:" + std::to_string(attempt);
    }
    // Waits for the `n`th request to reach the server and its answer to be handled.
    bool Attempts(int n) {
        // The order matters: before the request has started nothing is in flight, and the second
        // condition alone could hold at once.
        return server.WaitForRequests("/Config.xml", n, 10s) &&
               test::StepUntilAnswered(rt, [&] { return http::HttpClient::Of(*rt).InFlight() == 0; });
    }
};

TEST_F(ConfigDownload, ServedDocumentIsStoredAndAnnounced) {
    server.Route("/Config.xml", {.body = "<config><ads><NewGameAd_Quarrystead_Android>True</NewGameAd_Quarrystead_Android></ads></config>"});
    ASSERT_TRUE(ConfigLoader::LoadConfig(*rt));
    ASSERT_TRUE(test::StepUntilAnswered(rt, [&] { return loaded == 1; }));
    std::string value;
    EXPECT_TRUE(ConfigLoader::TryGetValue(*rt, "NewGameAd", ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value));
    EXPECT_EQ(value, "True");
    rt.Step(400);  // more than a retry's wait
    EXPECT_EQ(server.Count("/Config.xml"), 1);
    EXPECT_FALSE(rt.log.Contains("Fail get to connect"));
}

TEST_F(ConfigDownload, NotFoundEndsTheDownloadAtOnce) {
    // No route was set for the document, so the server answers 404.
    ASSERT_TRUE(ConfigLoader::LoadConfig(*rt));
    ASSERT_TRUE(Attempts(1));
    // The line has the same form as for a retried failure; only the request count below shows that
    // no retry follows.
    EXPECT_EQ(rt.log.Count(LogLevel::Error, RetryLine("HTTP 404 Not Found", 0)), 1);
    rt.Step(400);
    EXPECT_EQ(server.Count("/Config.xml"), 1);
    EXPECT_FALSE(rt.log.Contains("All repeats"));
    EXPECT_FALSE(ConfigLoader::isDataReady(*rt));
}

// Failures other than 404 are tried again 3 s of game time later.
TEST_F(ConfigDownload, FailuresAreRetriedAfterThreeSeconds) {
    struct Case {
        const char* what;
        test::TestRoute route;
        const char* error;  // fragment of the error text
    } cases[] = {
        {"hang past the time limit", {.behaviour = test::TestRoute::Hang}, "imed out"},
        {"huge body", {.hugeBytes = 8u << 20}, "body larger than 65536 bytes"},
        {"server error", {.status = 503}, "HTTP 503 Service Unavailable"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::HttpsTestServer own;
        own.Route("/Config.xml", c.route);
        // Replaces the fixture's address, because each row runs a server of its own with its own
        // CA file.
        url = own.Url("/Config.xml");
        http::HttpClient::Of(*rt).Configure({.caFile = own.caFile()});
        ConfigLoader::Configure(*rt, {.url = url, .maxBodyBytes = 64 * 1024, .requestTimeout = 0.5});
        // The wait below looks for "Wait retry:0", which the previous row's line would satisfy
        // straight away.
        rt.log.Clear();
        auto download = ConfigLoader::LoadConfig(*rt);
        ASSERT_TRUE(own.WaitForRequests("/Config.xml", 1, 10s));
        ASSERT_TRUE(test::StepUntilAnswered(rt, [&] { return rt.log.Contains("Wait retry:0"); }));
        const auto lines = rt.log.Lines();
        // The fragment leaves out the first letter so that either "Timed out" or "timed out"
        // matches.
        EXPECT_NE(lines.back().text.find(c.error), std::string::npos) << lines.back().text;
        // Searching backwards from position 0 can only match at the start, so this tests the
        // line's beginning.
        EXPECT_EQ(lines.back().text.rfind("Fail get to connect:" + url + ".<b>Error:</b>", 0), 0u) << lines.back().text;
        rt.Step(170);  // 2.8 s: still waiting
        EXPECT_EQ(own.Count("/Config.xml"), 1);
        // Steps are 1/60 s, so 190 of them make about 3.2 s, just past the 3 s wait.
        rt.Step(20);
        EXPECT_TRUE(own.WaitForRequests("/Config.xml", 2, 10s));
        // Stopped before this row's server goes away; otherwise the retry loop would run on into
        // the next row and write to its log.
        CoroutineContainer::Of(*rt).StopCoroutine(download);
        EXPECT_FALSE(ConfigLoader::isDataReady(*rt));
    }
}

// The download itself succeeded, so a document that fails to parse is no reason to retry: the
// count stays at 1 after several waits' worth of steps.
TEST_F(ConfigDownload, MalformedDocumentIsNotStoredNorFetchedAgain) {
    server.Route("/Config.xml", {.body = "<config><a>1</a>"});
    ASSERT_TRUE(ConfigLoader::LoadConfig(*rt));
    ASSERT_TRUE(Attempts(1));
    rt.Step(400);
    EXPECT_TRUE(rt.log.Contains("Remote configuration refused: not a well-formed XML document"));
    EXPECT_EQ(server.Count("/Config.xml"), 1);
    EXPECT_FALSE(ConfigLoader::isDataReady(*rt));
    EXPECT_EQ(loaded, 0);
}

TEST_F(ConfigDownload, TheLobbyVisitedTwiceDownloadsTwice) {
    server.Route("/Config.xml", {.body = "<r><a>1</a></r>"});
    ConfigLoader::LoadConfig(*rt);
    ASSERT_TRUE(test::StepUntilAnswered(rt, [&] { return loaded == 1; }));
    ConfigLoader::LoadConfig(*rt);
    ASSERT_TRUE(test::StepUntilAnswered(rt, [&] { return loaded == 2; }));
    // Repeats are judged by name, not by value: the same document again adds a_0 with an equal
    // value.
    EXPECT_EQ(ConfigLoader::Data(*rt), (Table{{"a", "1"}, {"a_0", "1"}}));
}

}  // namespace
}  // namespace qs::game
