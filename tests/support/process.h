// Starts a program of ours as a child process for end-to-end tests. A reader thread drains the
// child's standard output and error from a pipe as they come, so a chatty child never stalls on
// a full pipe while the test waits on another one; every wait is bounded and wakes on new output.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace qs::test {

class ChildProcess {
public:
    // `program` is a file name in QS_BIN_DIR or a path. Throws when it cannot be started. Its
    // standard input is /dev/null, or with `inputPipe` a pipe that Input() writes into.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, bool inputPipe = false);
    ~ChildProcess();  // kills the process if it still runs, then closes the pipe
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    void Signal(int sig) const;
    // Exit code once the process has ended within `timeout` (128 + n for a signal n), else
    // nothing. Once it returns a code, Output() holds everything the process wrote.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Waits until the output contains `text`; false when the output ended or time ran out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // The first whole line that contains `fragment`, once there is one within `timeout`.
    std::optional<std::string> WaitForLine(const std::string& fragment, std::chrono::milliseconds timeout);
    // Everything read so far.
    std::string Output() const;
    // Writes to the child's standard input (a pipe only); false when it cannot.
    bool Input(const std::string& text);

private:
    void ReadUntilEnd();

    pid_t _pid = -1;
    int _out = -1;  // read end of the child's stdout and stderr
    int _in = -1;   // write end of its standard input, when that is a pipe
    std::optional<int> _exit;
    mutable std::mutex _mutex;
    std::condition_variable _changed;  // new output or its end
    std::string _text;                 // guarded by _mutex
    bool _ended = false;               // guarded by _mutex: every writer has closed the pipe
    std::thread _reader;
};

std::string BinPath(const std::string& program);
// Runs a command to completion and returns its standard output (for --version, ldd).
std::string RunAndRead(const std::vector<std::string>& argv, int* exitCode = nullptr);

}  // namespace qs::test
