// `quarrystead --print-config` as an operator runs it against a configuration server.
#include "support/https_test_server.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using namespace std::chrono_literals;

// Runs the real binary against a local HTTPS server and judges it by exit code and text. The first
// test walks a table of cases: each is run once as a ChildProcess whose collected output explains
// a failure, and a successful one is run again through RunAndRead to compare its output as a
// whole. The second test looks for the option names in the help text.
TEST(PrintConfig, PrintsTheFlattenedTableOrTheReasonItCouldNot) {
    test::HttpsTestServer server;
    // Flattening drops the parent names and keeps document order. The a inside ads comes first and
    // stays a = 1, so the later top-level a has to become a_0 = 2.
    server.Route("/Config.xml", {.body = "<config><ads><NewGameAd_Quarrystead_Android>True</NewGameAd_Quarrystead_Android>"
                                         "<a>1</a></ads><a>2</a></config>"});
    // The closing tag of a is missing, so the parser meets the end of config while a is still
    // open.
    server.Route("/broken.xml", {.body = "<config><a>1</config>"});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string output;  // the whole standard output on success, a fragment of the reason otherwise
    } cases[] = {
        {"served", {"--config-url", server.Url("/Config.xml"), "--ca-file", server.caFile()}, 0,
         "NewGameAd_Quarrystead_Android = True\na = 1\na_0 = 2\n"},
        {"not found", {"--config-url", server.Url("/missing.xml"), "--ca-file", server.caFile()}, 1,
         "print-config: " + server.Url("/missing.xml") + ": HTTP 404 Not Found"},
        {"malformed", {"--config-url", server.Url("/broken.xml"), "--ca-file", server.caFile()}, 1,
         "not a well-formed XML document"},
        {"untrusted", {"--config-url", server.Url("/Config.xml")}, 1, "certificate"},
        {"no server", {}, 1, "no configuration server is set; give --config-host or --config-url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--print-config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::ChildProcess program("quarrystead", args);
        auto code = program.Wait(30s);
        // An empty result means the program outlived the 30 seconds. The assertion has to stop
        // here because the next line dereferences the code.
        ASSERT_TRUE(code.has_value()) << program.Output();
        EXPECT_EQ(*code, c.code) << program.Output();
        if (c.code == 0) {
            int plainCode = -1;
            std::vector<std::string> argv = {test::BinPath("quarrystead")};
            argv.insert(argv.end(), args.begin(), args.end());
            EXPECT_EQ(test::RunAndRead(argv, &plainCode), c.output) << "standard output holds the table alone";
        } else {
            // A failure is matched by fragment, as the wording around the reason may differ.
            EXPECT_NE(program.Output().find(c.output), std::string::npos) << program.Output();
        }
    }
    // Only the "not found" case asks for this path, and a failing case is run once, so a count of
    // 2 would mean that the program asked again after the 404.
    EXPECT_EQ(server.Count("/missing.xml"), 1) << "one attempt, no retries";
}

TEST(PrintConfig, HelpNamesTheRemoteServiceOptions) {
    const std::string out = test::RunAndRead({test::BinPath("quarrystead"), "--help"});
    for (const char* option : {"--print-config", "--config-host", "--config-url", "--ca-file", "QS_CONFIG_HOST"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace qs
