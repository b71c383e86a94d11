#include "game/operations/console_input.h"

#include "engine/runtime.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qs::game {

bool ConsoleInput::IsConsole(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return ::isatty(fd) || S_ISFIFO(st.st_mode);
}

ConsoleInput::ConsoleInput(Runtime& runtime, int fd, std::function<void(const ConsoleLine&)> onLine)
    : _runtime(runtime), _fd(fd), _onLine(std::make_shared<std::function<void(const ConsoleLine&)>>(std::move(onLine))) {
    if (::pipe2(_wake, O_CLOEXEC) != 0) {
        _ended = true;
        return;
    }
    _thread = std::thread([this, sink = std::weak_ptr(_onLine)] { Read(sink); });
}

ConsoleInput::~ConsoleInput() {
    if (_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(_wake[1], &byte, 1);
    }
    if (_thread.joinable()) _thread.join();
    _onLine.reset();
    for (int fd : _wake)
        if (fd >= 0) ::close(fd);
}

void ConsoleInput::Read(std::weak_ptr<std::function<void(const ConsoleLine&)>> sink) {
    std::string line;
    bool tooLong = false;
    char buffer[1024];
    auto deliver = [this, &sink](ConsoleLine l) {
        _runtime.Post([sink, l = std::move(l)] {
            if (auto f = sink.lock()) (*f)(l);
        });
    };
    for (;;) {
        pollfd fds[2] = {{_fd, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (line.size() < MAX_LINE) line += c;
                else tooLong = true;
                continue;
            }
            deliver(tooLong ? ConsoleLine{{}, true} : ConsoleLine{std::move(line), false});
            line.clear();
            tooLong = false;
        }
    }
    if (!line.empty() || tooLong) deliver(tooLong ? ConsoleLine{{}, true} : ConsoleLine{std::move(line), false});
    _ended = true;
}

}  // namespace qs::game
