// Lines typed or piped into a program's standard input, read on a thread of their own and
// handed to the main thread one by one (Runtime::Post), so the frame loop never waits for a
// keyboard. Only a terminal or a pipe is read: a server started with /dev/null, a file or a
// socket as its input has no console. A line longer than MAX_LINE is answered, not run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qs {
class Runtime;
}

namespace qs::game {

struct ConsoleLine {
    std::string text;      // without its line end
    bool tooLong = false;  // longer than MAX_LINE: `text` is empty, the line is not to be run
};

class ConsoleInput {
public:
    static constexpr std::size_t MAX_LINE = 4096;

    // Whether `fd` is a terminal or a pipe.
    static bool IsConsole(int fd);

    // Starts reading `fd`; every line runs `onLine` on the main thread of `runtime`.
    ConsoleInput(Runtime& runtime, int fd, std::function<void(const ConsoleLine&)> onLine);
    ~ConsoleInput();  // wakes and joins the reader
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    bool ended() const { return _ended.load(); }  // the input closed (end of file)

private:
    void Read(std::weak_ptr<std::function<void(const ConsoleLine&)>> sink);

    Runtime& _runtime;
    int _fd;
    int _wake[2] = {-1, -1};
    // Lines posted to the main thread reach it through this: once the reader is gone, a line still
    // waiting in the runtime's queue finds it empty and is dropped.
    std::shared_ptr<std::function<void(const ConsoleLine&)>> _onLine;
    std::atomic<bool> _ended{false};
    std::thread _thread;
};

}  // namespace qs::game
