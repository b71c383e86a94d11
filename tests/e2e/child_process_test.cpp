// The child-process helper the end-to-end tests stand on, driven with /bin/sh: what a waiting
// test may rely on about the output, the exit code and a child still running at the end.
#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace qs::test {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, OnceWaitReturnsEveryByteOfBothStreamsIsThere) {
    // Far more than a pipe holds, so the child can only finish if it is read while it runs.
    ChildProcess child("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x; echo; echo oops >&2; printf tail"});
    ASSERT_EQ(child.Wait(60s), 0) << child.Output().substr(0, 200);
    const std::string out = child.Output();
    EXPECT_EQ(out.size(), 300000u + 1 + 5 + 4);
    EXPECT_EQ(out.substr(300000), "\noops\ntail");
    EXPECT_EQ(child.WaitForLine("oop", 1s), "oops");
    EXPECT_EQ(child.WaitForLine("tai", 1s), "tail") << "the last line counts once the output has ended";
    EXPECT_FALSE(child.WaitForLine("missing", 60s));
    EXPECT_FALSE(child.WaitForOutput("missing", 60s));
}

TEST(ChildProcess, ExitCodesAndSignalsAreReported) {
    const struct {
        const char* script;
        int code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        ChildProcess child("/bin/sh", {"-c", c.script});
        EXPECT_EQ(child.Wait(60s), c.code) << c.script;
        EXPECT_EQ(child.Wait(0s), c.code) << "asked again: " << c.script;
    }
    ChildProcess waiting("/bin/sh", {"-c", "echo ready; exec sleep 600"});
    ASSERT_TRUE(waiting.WaitForOutput("ready", 60s));
    EXPECT_FALSE(waiting.Wait(0s)) << "still running";
    waiting.Signal(SIGINT);
    EXPECT_EQ(waiting.Wait(60s), 128 + SIGINT);
}

TEST(ChildProcess, AChildStillRunningAtTheEndIsKilledAndReaped) {
    pid_t pid = -1;
    {
        ChildProcess child("/bin/sh", {"-c", "echo up; exec sleep 600"});
        ASSERT_TRUE(child.WaitForOutput("up", 60s));
        pid = child.pid();
    }
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the child was reaped, not left behind";
}

TEST(ChildProcess, AProgramThatCannotStartThrows) {
    EXPECT_THROW(ChildProcess("/no/such/program", {}), std::runtime_error);
}

}  // namespace
}  // namespace qs::test
