// The engine's log: one logger per runtime with information, warning and error levels, built on
// spdlog. Sinks can be added (console, a file in the data folder, a capture for tests).
#pragma once

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace qs {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    // `name` tells runtimes apart in shared output ("server", "client1"); `console` adds stderr.
    explicit Log(std::string name, bool console = true);
    ~Log();

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    template <class... A>
        requires(sizeof...(A) > 0)
    void Info(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
        requires(sizeof...(A) > 0)
    void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
        requires(sizeof...(A) > 0)
    void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }

    void Write(LogLevel level, std::string_view text);
    void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
    // Appends to `path` (created with its folder); false with a line on stderr when it cannot.
    bool AddFile(const std::string& path);
    void Flush();
    const std::string& Name() const { return _name; }

private:
    std::string _name;
    std::shared_ptr<spdlog::logger> _logger;
};

// Records every line written to the logs it is attached to, so tests assert exact lines.
class LogCapture {
public:
    LogCapture();
    void AttachTo(Log& log);
    std::vector<LogLine> Lines() const;
    // Number of captured lines equal to `text` (at `level`, if given).
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    bool Contains(std::string_view fragment) const;
    void Clear();

private:
    struct Store {
        mutable std::mutex mutex;
        std::vector<LogLine> lines;
    };
    std::shared_ptr<Store> _store;
    std::shared_ptr<spdlog::sinks::sink> _sink;
};

}  // namespace qs
