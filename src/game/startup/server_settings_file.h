// The dedicated-server settings file "server.config": plain KEY=VALUE lines in the working
// directory. A key is matched without regard to case and trimmed; its value is a 32-bit decimal
// integer; a later line for a key replaces an earlier one; "serverMode" with any value asks for
// server mode; the world options' keys set them (world_options.h).
//
// It is outside input: it is read once, at most MAX_BYTES of it, and a line that is too long,
// holds control bytes, has a value that is no integer or is outside its option's range is
// skipped, each with a note saying where and why. Notes are kept, not logged, because the file is
// read before the program has its log; whoever uses the settings logs them (LogTo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {
class Log;
class Runtime;
}

namespace qs::game {

struct ServerSettingsFile {
    static constexpr const char* FILE_NAME = "server.config";
    static constexpr std::string_view SERVER_MODE = "serverMode";
    static constexpr std::size_t MAX_BYTES = 64 * 1024;  // read of the file at most
    static constexpr std::size_t MAX_LINE = 256;         // bytes of one line
    static constexpr std::size_t MAX_NOTES = 20;         // skipped lines told one by one; then a count

    struct Note {
        bool warning = false;
        std::string text;
    };

    std::string path;         // where it was looked for
    bool found = false;       // the file was there and could be read
    bool serverMode = false;  // a serverMode line was seen
    // The world options' values by their preference key, as the file sets them.
    std::map<std::string, float, std::less<>> worldOptions;
    std::vector<Note> notes;  // what was skipped, and why

    std::optional<float> WorldOption(std::string_view preference) const;

    // The runtime's settings: the ones the program read when it started (Install), or, without
    // such, the working directory's, read now and kept.
    static const ServerSettingsFile& Of(Runtime& runtime);
    static void Install(Runtime& runtime, ServerSettingsFile file);

    // <folder>/server.config.
    static std::string PathIn(const std::string& folder);
    // The file in the process's current working directory.
    static ServerSettingsFile ReadFromWorkingDirectory();
    static ServerSettingsFile Read(const std::string& path);
    // The lines of `text` as they would be read from a file at `path`.
    static ServerSettingsFile Parse(std::string_view text, std::string path);

    // "Loading server settings from PATH" and the notes, or, without a file, the line that says
    // so followed by `withoutFile` ("Showing main menu...").
    void LogTo(Log& log, std::string_view withoutFile) const;

private:
    void Skip(int line, const std::string& why);
    std::size_t _skipped = 0;
};

}  // namespace qs::game
