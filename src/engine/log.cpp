#include "engine/log.h"

#include <algorithm>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdio>
#include <filesystem>

namespace qs {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Covers spdlog levels that LogLevel lacks: critical counts as Error, trace and debug as Info.
LogLevel FromSpd(spdlog::level::level_enum level) {
    if (level >= spdlog::level::err) return LogLevel::Error;
    if (level == spdlog::level::warn) return LogLevel::Warning;
    return LogLevel::Info;
}

// A template because LogCapture::Store is private and cannot be named here; LogCapture's
// constructor, which may name it, supplies the type.
template <class Store>
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CaptureSink(std::shared_ptr<Store> store) : _store(std::move(store)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // base_sink already holds its own mutex here, but LogCapture's readers lock only the
        // store's, so this one is needed too. The payload is the bare message without the pattern,
        // copied because it is only a view.
        std::lock_guard lock(_store->mutex);
        _store->lines.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::shared_ptr<Store> _store;
};

}  // namespace

Log::Log(std::string name, bool console) : _name(std::move(name)) {
    _logger = std::make_shared<spdlog::logger>(_name);
    _logger->set_level(spdlog::level::info);
    _logger->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
    if (console) {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        sink->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
        _logger->sinks().push_back(sink);
    }
    // Warnings and errors are flushed at once; information lines may stay buffered until the next
    // flush.
    _logger->flush_on(spdlog::level::warn);
}

Log::~Log() { Flush(); }

void Log::Write(LogLevel level, std::string_view text) {
    if (_source) {
        // A peer's bad input is never an error of ours.
        if (level == LogLevel::Error) level = LogLevel::Warning;
        // Admit may write the summary of the previous window first, so it appears before this
        // line.
        if (!_source->Admit(_sourceNow, *this)) return;
    }
    WriteDirect(level, text);
}

// Passing the text as an argument keeps braces in it from being read as placeholders.
void Log::WriteDirect(LogLevel level, std::string_view text) { _logger->log(ToSpd(level), "{}", text); }

// At 5 lines a second, 8 lines in one window give 5 written and 3 suppressed; the first line at
// least a second after the window began writes "3 more" and opens a new window.
bool LogSource::Admit(double now, Log& log) {
    Summarize(now, log);
    if (_written < _linesPerSecond) {
        ++_written;
        return true;
    }
    ++_suppressed;
    return false;
}

void LogSource::Summarize(double now, Log& log) {
    // The start value of -1e300 makes the first call open a window.
    if (now - _windowStart < 1.0) return;
    WriteSummary(log);
    _windowStart = now;
    _written = 0;
}

void LogSource::Close(Log& log) { WriteSummary(log); }

void LogSource::WriteSummary(Log& log) {
    if (_suppressed == 0) return;
    // Write would charge this line to the active source and enter Admit again before the count is
    // reset.
    log.WriteDirect(LogLevel::Warning, fmt::format("\u2026 {} more from {}", _suppressed, _label));
    _suppressed = 0;
}

void Log::AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
    sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v");
    _logger->sinks().push_back(std::move(sink));
}

bool Log::AddFile(const std::string& path, std::size_t maxBytes, std::size_t keep) {
    try {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        AddSink(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, maxBytes, keep));
        return true;
    } catch (const std::exception& e) {
        // Goes to stderr because this log may have no sink at all.
        std::fprintf(stderr, "cannot open log file %s: %s\n", path.c_str(), e.what());
        return false;
    }
}

void Log::Flush() { _logger->flush(); }

// The sink shares ownership of the store, so a log that outlives the capture still has somewhere
// valid to write.
LogCapture::LogCapture() : _store(std::make_shared<Store>()), _sink(std::make_shared<CaptureSink<Store>>(_store)) {}

void LogCapture::AttachTo(Log& log) { log.AddSink(_sink); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_store->mutex);
    return _store->lines;
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(_store->mutex);
    int n = 0;
    for (const auto& l : _store->lines) n += l.text == text;
    return n;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(_store->mutex);
    int n = 0;
    for (const auto& l : _store->lines) n += (l.level == level && l.text == text);
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(_store->mutex);
    for (const auto& l : _store->lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::CountContaining(std::string_view fragment) const {
    std::lock_guard lock(_store->mutex);
    return static_cast<int>(std::count_if(_store->lines.begin(), _store->lines.end(),
                                          [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; }));
}

int LogCapture::CountContaining(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(_store->mutex);
    return static_cast<int>(std::count_if(_store->lines.begin(), _store->lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    }));
}

std::string LogCapture::Text() const {
    std::lock_guard lock(_store->mutex);
    std::string out;
    for (const auto& l : _store->lines) out += l.text + "\n";
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(_store->mutex);
    _store->lines.clear();
}

}  // namespace qs
