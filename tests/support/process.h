// Starts a program of ours as a child process with its output captured to a file, for
// end-to-end tests. Every wait is bounded.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qs::test {

class ChildProcess {
public:
    // `program` is a file name in QS_BIN_DIR or a path; output (stdout and stderr) goes to `logFile`.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& logFile);
    ~ChildProcess();  // kills the process if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    void Signal(int sig) const;
    // Exit code once the process has ended within `timeout` (128 + n for a signal n), else nothing.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Waits until the output contains `text`; false when the process ended or time ran out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    std::string Output() const;

private:
    pid_t _pid = -1;
    std::string _logFile;
    std::optional<int> _exit;
};

std::string BinPath(const std::string& program);
// Runs a command to completion and returns its standard output (for --version, ldd).
std::string RunAndRead(const std::vector<std::string>& argv, int* exitCode = nullptr);

}  // namespace qs::test
