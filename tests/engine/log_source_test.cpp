// Lines a network peer causes: a few a second, then one summary; never at error level; and a
// log file that rotates by size instead of growing for as long as a server runs.
#include "engine/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::test {
namespace {

// Checks how a log treats lines written on behalf of a network peer, and how its log files rotate.
// A LogSource carries the peer's name and its budget of lines, and a LogSourceScope ties it to the
// log for one block at a time the test supplies, so nothing has to wait for a real clock.
// LogCapture is attached before the first line and collects what gets through, while the rotation
// test reads real files from a temporary directory.
TEST(LogSource, APeersLinesPastTheBudgetAreCountedThenSummarisedOnceASecond) {
    Log log("server", false);
    LogCapture capture;
    capture.AttachTo(log);
    LogSource peer("connection 7", 3);
    for (int second = 0; second < 2; ++second)
        for (int i = 0; i < 100; ++i) {
            LogSourceScope scope(log, peer, second + i * 0.001);
            log.Warning("Unknown message id 0x1234 from connection 7: dropped");
        }
    {
        // Jumping to 5.0 lets the 97 lines held back in the second window be reported too. The
        // nine lines are 2 x 3 warnings, 2 summaries and this one.
        LogSourceScope scope(log, peer, 5.0);
        log.Info("a later line");
    }
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Unknown message id 0x1234 from connection 7: dropped"), 6);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "\u2026 97 more from connection 7"), 2);
    EXPECT_EQ(capture.Count(LogLevel::Info, "a later line"), 1);
    EXPECT_EQ(capture.Lines().size(), 9u);
}

TEST(LogSource, APeersErrorsAreWarningsAndLinesOutsideItsScopeAreUntouched) {
    Log log("server", false);
    LogCapture capture;
    capture.AttachTo(log);
    LogSource peer("connection 2", 1);
    {
        LogSourceScope scope(log, peer, 0);
        log.Error("Handler failed");
        log.Error("Handler failed again");
    }
    for (int i = 0; i < 3; ++i) log.Error("our own fault");
    // With a budget of 1 the second error was held back, and Close reports it without a later
    // scope. The three errors outside the scope do not add to that count.
    peer.Close(log);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Handler failed"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "our own fault"), 3);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "\u2026 1 more from connection 2"), 1);
}

TEST(LogFile, RotatesBySizeKeepingTheNewestFiles) {
    TempDir dir;
    const auto path = dir.path() / "logs" / "server.log";
    {
        Log log("server", false);
        ASSERT_TRUE(log.AddFile(path.string(), 4096, 2));
        // At 20 or more characters a line this writes over 40,000 bytes, against room for 3 x 4096
        // = 12,288, so old files have to be dropped.
        for (int i = 0; i < 2000; ++i) log.Info("line {} of a long run", i);
        log.Flush();
    }
    std::uintmax_t total = 0;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "logs")) {
        ++files;
        total += e.file_size();
        EXPECT_LE(e.file_size(), 4096u) << e.path();
    }
    EXPECT_EQ(files, 3);  // server.log, server.1.log, server.2.log
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "logs" / "server.1.log"));
    EXPECT_LE(total, 3u * 4096u);
}

}  // namespace
}  // namespace qs::test
