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

class Log;

// Where lines come from when someone outside the process causes them (a network peer): their
// lines are warnings at most, and past a few a second they are counted instead of written, then
// told in one summary line ("… N more from connection 7"). One misbehaving peer then costs the
// log a few lines a second however fast it sends.
class LogSource {
public:
    explicit LogSource(std::string label, int linesPerSecond = 5)
        : _label(std::move(label)), _linesPerSecond(linesPerSecond) {}
    const std::string& label() const { return _label; }
    void SetLinesPerSecond(int lines) { _linesPerSecond = lines; }
    // Whether a line may be written at `now` (seconds); counts it as suppressed otherwise.
    bool Admit(double now, Log& log);
    // Writes the summary of a finished second, if lines were suppressed in it.
    void Summarize(double now, Log& log);
    // Writes the summary of whatever is suppressed so far (the source is going away).
    void Close(Log& log);
    int suppressed() const { return _suppressed; }

private:
    void WriteSummary(Log& log);

    std::string _label;
    int _linesPerSecond;
    double _windowStart = -1e300;
    int _written = 0;
    int _suppressed = 0;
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
    // Past `maxBytes` the file is renamed to NAME.1.log (older ones shift up, at most `keep` of
    // them stay) and a new one is started, so a long-running server's log stays bounded.
    bool AddFile(const std::string& path, std::size_t maxBytes = DEFAULT_MAX_FILE_BYTES, std::size_t keep = 3);
    static constexpr std::size_t DEFAULT_MAX_FILE_BYTES = 16u << 20;

    // While a source is set (see LogSourceScope), every line is charged to it.
    void SetSource(LogSource* source, double now) {
        _source = source;
        _sourceNow = now;
    }
    LogSource* source() const { return _source; }
    void Flush();
    const std::string& Name() const { return _name; }

private:
    void WriteDirect(LogLevel level, std::string_view text);
    friend class LogSource;

    std::string _name;
    std::shared_ptr<spdlog::logger> _logger;
    LogSource* _source = nullptr;
    double _sourceNow = 0;
};

// Charges the lines written in a scope to `source`, e.g. everything logged while one network
// peer's packet is handled. Scopes nest: the outer source is back when the inner one ends.
class LogSourceScope {
public:
    LogSourceScope(Log& log, LogSource& source, double now) : _log(log), _outer(log.source()), _outerNow(now) {
        log.SetSource(&source, now);
    }
    ~LogSourceScope() { _log.SetSource(_outer, _outerNow); }
    LogSourceScope(const LogSourceScope&) = delete;
    LogSourceScope& operator=(const LogSourceScope&) = delete;

private:
    Log& _log;
    LogSource* _outer;
    double _outerNow;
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
    // Lines holding `fragment` (at `level`, if given), and every line as one text for a failure's message.
    int CountContaining(std::string_view fragment) const;
    int CountContaining(LogLevel level, std::string_view fragment) const;
    std::string Text() const;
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
