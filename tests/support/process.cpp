#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace qs::test {
namespace {

// The pointers borrow from args, which must outlive the result; the null entry ends the list for
// posix_spawn.
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> out;
    for (const auto& a : args) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string BinPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    return std::string(QS_BIN_DIR) + "/" + program;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, bool inputPipe) {
    std::vector<std::string> all{BinPath(program)};
    all.insert(all.end(), args.begin(), args.end());
    // Both ends close on exec: a child started later by this test must not hold this pipe open,
    // or its end would never be seen.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    int input[2] = {-1, -1};
    if (inputPipe && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // A child that ended before reading what the test writes must not take the test with it.
    if (inputPipe) signal(SIGPIPE, SIG_IGN);
    if (inputPipe) posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    auto argv = Argv(all);
    const int rc = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (inputPipe) {
        close(input[0]);
        _in = input[1];
    }
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + all[0]);
    }
    _out = fds[0];
    _reader = std::thread([this] { ReadUntilEnd(); });
}

ChildProcess::~ChildProcess() {
    if (!_exit && _pid > 0) {
        kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
    }
    // The child is gone, so the pipe has ended and the reader returns.
    if (_reader.joinable()) _reader.join();
    if (_out >= 0) close(_out);
    if (_in >= 0) close(_in);
}

bool ChildProcess::Input(const std::string& text) {
    if (_in < 0) return false;
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = write(_in, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::ReadUntilEnd() {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(_out, buf, sizeof buf);
        // The read runs without the lock, so waiting methods can look at the text while the child
        // is silent.
        if (n < 0 && errno == EINTR) continue;
        std::lock_guard lock(_mutex);
        if (n <= 0) {
            _ended = true;
            _changed.notify_all();
            return;
        }
        _text.append(buf, static_cast<std::size_t>(n));
        _changed.notify_all();
    }
}

void ChildProcess::Signal(int sig) const {
    // A reaped pid may already belong to another process, so nothing is sent after that.
    if (!_exit) kill(_pid, sig);
}

// Returns the stored status on later calls, and nothing when the time runs out; the child then
// keeps running and Wait may be called again.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (_exit) return _exit;
    const auto end = std::chrono::steady_clock::now() + timeout;
    {
        // The pipe ends when the process exits (or closes its output), which wakes this wait.
        std::unique_lock lock(_mutex);
        _changed.wait_until(lock, end, [&] { return _ended; });
    }
    for (;;) {
        int status = 0;
        // Tried before the clock is checked, so a zero timeout still notices a child that has
        // exited.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _exit = DecodeStatus(status);
            // A reaped child has closed its end; let the reader take in the last bytes.
            std::unique_lock lock(_mutex);
            // Bounded, because a grandchild that inherited the output can hold the pipe open after
            // the child is gone.
            _changed.wait_for(lock, std::chrono::seconds(1), [&] { return _ended; });
            return _exit;
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        // Output closed but the process not yet reaped: the exit is a moment away.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    // Searches everything printed since the start, so text that came before the call counts too.
    _changed.wait_for(lock, timeout, [&] { return _ended || _text.find(text) != std::string::npos; });
    return _text.find(text) != std::string::npos;
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& fragment, std::chrono::milliseconds timeout) {
    std::optional<std::string> found;
    // Runs under the lock at each wake and rescans from the beginning. Only lines with their
    // newline count, so a half-received line is not returned.
    auto scan = [&] {
        std::size_t from = 0;
        for (std::size_t nl; (nl = _text.find('\n', from)) != std::string::npos; from = nl + 1) {
            std::string line = _text.substr(from, nl - from);
            if (line.find(fragment) != std::string::npos) {
                found = std::move(line);
                return true;
            }
        }
        // A last line without its newline is whole once the output has ended.
        if (_ended && from < _text.size() && _text.find(fragment, from) != std::string::npos) {
            found = _text.substr(from);
            return true;
        }
        // Once the output has ended no match can come, so the wait stops with found still empty.
        return _ended;
    };
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, timeout, scan);
    return found;
}

std::string ChildProcess::Output() const {
    std::lock_guard lock(_mutex);
    return _text;
}

std::string RunAndRead(const std::vector<std::string>& argv, int* exitCode) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    auto args = Argv(argv);
    pid_t pid = -1;
    // Unlike ChildProcess, this looks the program up on PATH, and standard error is not captured.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Reaped only after the output is read to its end: a child blocked on a full pipe would never
    // exit.
    if (rc == 0) waitpid(pid, &status, 0);
    // -1 also stands for a program that could not be started.
    if (exitCode) *exitCode = rc == 0 ? DecodeStatus(status) : -1;
    return out;
}

}  // namespace qs::test
