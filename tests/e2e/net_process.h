// Starts a program of ours as a child process with its output on a pipe, reads its lines with a
// bounded wait, and makes sure it is gone at the end (killed if it outstays its deadline).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qs::test {

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        _out = fds[0];
    }
    ~ChildProcess() {
        if (_pid > 0 && !_status) {
            ::kill(_pid, SIGKILL);
            int st = 0;
            ::waitpid(_pid, &st, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0; }
    const std::string& output() const { return _text; }

    // Reads until a line containing `fragment` appears; that line, or nothing after `seconds`.
    std::optional<std::string> WaitForLine(const std::string& fragment, double seconds) {
        const auto deadline = Now() + seconds;
        std::size_t from = 0;
        for (;;) {
            for (std::size_t nl; (nl = _text.find('\n', from)) != std::string::npos; from = nl + 1) {
                std::string line = _text.substr(from, nl - from);
                if (line.find(fragment) != std::string::npos) return line;
            }
            if (Now() >= deadline || !ReadSome(deadline - Now())) return std::nullopt;
        }
    }
    // The exit status, or nothing when the process outlives `seconds` (it is then killed).
    std::optional<int> Wait(double seconds) {
        const auto deadline = Now() + seconds;
        while (!_status) {
            int st = 0;
            if (::waitpid(_pid, &st, WNOHANG) == _pid) {
                _status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            if (Now() >= deadline) return std::nullopt;
            ReadSome(0.05);
        }
        while (ReadSome(0.05)) {
        }
        return _status;
    }
    void Terminate() {
        if (_pid > 0 && !_status) ::kill(_pid, SIGTERM);
    }

private:
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Waits (bounded, on the pipe, not on a timer) for output; false at end of file or timeout.
    bool ReadSome(double seconds) {
        if (_out < 0) return false;
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(_out, buf, sizeof buf);
        if (n <= 0) return false;
        _text.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    std::string _text;
    std::optional<int> _status;
};

}  // namespace qs::test
