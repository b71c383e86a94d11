// The programs as an operator uses them: version, clean stop on a signal, and a dedicated server
// that links no display or audio library.
#include "support/free_port.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace qs {
namespace {

using namespace std::chrono_literals;

// Starts the built programs as separate processes and judges them by exit status, printed text and
// the files they leave. Short commands go through RunAndRead, which hands back the output and the
// status together. The server that must be interrupted is a ChildProcess, because the test has to
// wait for it to be up before sending the signal.
TEST(Programs, PrintTheirVersion) {
    for (const char* program : {"quarrystead-server", "quarrystead"}) {
        // Starting from -1 keeps a run that never delivered a status from passing as success.
        int code = -1;
        std::string out = test::RunAndRead({test::BinPath(program), "--version"}, &code);
        EXPECT_EQ(code, 0) << program;
        EXPECT_EQ(out, std::string("Quarrystead ") + QS_VERSION + "\n") << program;
    }
}

TEST(Programs, HelpListsTheOptions) {
    int code = -1;
    std::string out = test::RunAndRead({test::BinPath("quarrystead-server"), "--help"}, &code);
    EXPECT_EQ(code, 0);
    for (const char* option : {"--version", "--help", "--data-dir"}) EXPECT_NE(out.find(option), std::string::npos) << option;
}

TEST(Programs, ABadOptionIsRefusedWithAReason) {
    int code = -1;
    test::RunAndRead({test::BinPath("quarrystead-server"), "--no-such-option"}, &code);
    EXPECT_NE(code, 0);
}

TEST(Programs, HeadlessRefusesWhatNeedsAWindow) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--view-world"}, "--view-world"},
        {{"--screenshot", "shot.png"}, "--screenshot"},
        {{"--bench-frames", "10"}, "--bench-frames"},
    };
    for (const auto& [options, named] : cases) {
        test::TempDir data;
        std::vector<std::string> args{"--headless", "--data-dir", data.str()};
        args.insert(args.end(), options.begin(), options.end());
        test::ChildProcess game("quarrystead", args);
        EXPECT_EQ(game.Wait(10s), 2) << named << ": " << game.Output();
        EXPECT_NE(game.Output().find(std::string("--headless cannot be used with ") + named + ", which needs a window"),
                  std::string::npos)
            << game.Output();
    }
}

TEST(Programs, DedicatedServerStopsCleanlyOnSigtermAndSigint) {
    for (int sig : {SIGTERM, SIGINT}) {
        // A fresh directory for each signal, so the database and log found below were made by this
        // run and not by the one before.
        test::TempDir data;
        test::ChildProcess server("quarrystead-server",
                                  {"--data-dir", data.str(), "--port", "0", "--discovery-port", test::FreeUdpPortText()});
        // The signal must not be sent earlier: before a program has installed its handler, SIGTERM
        // and SIGINT simply kill it and there is no clean stop to observe.
        ASSERT_TRUE(server.WaitForOutput("starting headless", 10s)) << server.Output();
        server.Signal(sig);
        auto code = server.Wait(2s);
        ASSERT_TRUE(code.has_value()) << "still running 2 s after signal " << sig;
        EXPECT_EQ(*code, 0) << server.Output();
        EXPECT_NE(server.Output().find("Quarrystead stopping"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(data.path() / "prefs.sqlite"));
        EXPECT_TRUE(std::filesystem::exists(data.path() / "logs" / "server.log"));
    }
}

TEST(Programs, DedicatedServerLinksNoDisplayOrAudioLibrary) {
    int code = -1;
    // ldd also lists the libraries that other libraries pull in, so an indirect dependency shows
    // up here too.
    std::string libs = test::RunAndRead({"ldd", test::BinPath("quarrystead-server")}, &code);
    ASSERT_EQ(code, 0) << libs;
    // These are matched as prefixes anywhere in the listing: libSDL also finds libSDL2, whatever
    // version suffix follows.
    for (const char* banned : {"libSDL", "libGL", "libGLEW", "libopenal", "libEGL"})
        EXPECT_EQ(libs.find(banned), std::string::npos) << banned << " in\n" << libs;
}

}  // namespace
}  // namespace qs
