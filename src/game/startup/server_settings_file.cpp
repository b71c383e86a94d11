#include "game/startup/server_settings_file.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/startup/world_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace qs::game {
namespace {

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A 32-bit signed decimal integer and nothing else ("+5" and " 5 " too, after trimming).
std::optional<std::int32_t> ParseInt(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Bytes a text line may not hold: controls other than the tab and a carriage return before the end.
bool HasControlBytes(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7F;
    });
}

// What a note shows of a line: printable, and short.
std::string Shown(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (s.size() > 40) out += "...";
    return out;
}

struct InstalledSettings {
    bool installed = false;
    ServerSettingsFile file;
};

}  // namespace

const ServerSettingsFile& ServerSettingsFile::Of(Runtime& runtime) {
    auto& slot = runtime.Static<InstalledSettings>();
    if (!slot.installed) Install(runtime, ReadFromWorkingDirectory());
    return slot.file;
}

void ServerSettingsFile::Install(Runtime& runtime, ServerSettingsFile file) {
    auto& slot = runtime.Static<InstalledSettings>();
    slot.file = std::move(file);
    slot.installed = true;
}

std::optional<float> ServerSettingsFile::WorldOption(std::string_view preference) const {
    auto it = worldOptions.find(preference);
    if (it == worldOptions.end()) return std::nullopt;
    return it->second;
}

std::string ServerSettingsFile::PathIn(const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + FILE_NAME;
}

ServerSettingsFile ServerSettingsFile::ReadFromWorkingDirectory() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return Read(PathIn(ec ? std::string(".") : here.string()));
}

ServerSettingsFile ServerSettingsFile::Read(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ServerSettingsFile none;
        none.path = path;
        // A folder or a device of that name is no settings file either, and is said to be one.
        if (std::filesystem::exists(path, ec)) none.Skip(0, "it is not a regular file");
        return none;
    }
    // One open and one read: what was checked is what is read.
    std::ifstream in(path, std::ios::binary);
    std::string text(MAX_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        ServerSettingsFile unreadable;
        unreadable.path = path;
        unreadable.Skip(0, "it cannot be read");
        return unreadable;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    const bool cut = text.size() > MAX_BYTES;
    if (cut) text.resize(MAX_BYTES);
    ServerSettingsFile file = Parse(text, path);
    if (cut) file.notes.push_back({true, path + ": only its first " + std::to_string(MAX_BYTES) + " bytes are read"});
    return file;
}

void ServerSettingsFile::Skip(int line, const std::string& why) {
    if (++_skipped > MAX_NOTES) {
        if (_skipped == MAX_NOTES + 1) notes.push_back({true, path + ": further skipped lines are not told one by one"});
        return;
    }
    notes.push_back({true, line > 0 ? path + ":" + std::to_string(line) + ": skipped: " + why : path + ": skipped: " + why});
}

ServerSettingsFile ServerSettingsFile::Parse(std::string_view text, std::string path) {
    ServerSettingsFile file;
    file.path = std::move(path);
    file.found = true;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors write
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() > MAX_LINE) {
            file.Skip(number, "longer than " + std::to_string(MAX_LINE) + " bytes");
            continue;
        }
        if (HasControlBytes(line)) {
            file.Skip(number, "it holds bytes that are not text");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;  // blank lines, comments, notes to the reader
        const std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = line.substr(eq + 1);
        value = Trim(value.substr(0, value.find('=')));  // text after a second '=' is ignored
        const bool serverMode = SameKey(key, SERVER_MODE);
        const auto option = std::find_if(WORLD_OPTIONS.begin(), WORLD_OPTIONS.end(),
                                         [&](const game::WorldOption& o) { return SameKey(key, o.fileKey); });
        if (!serverMode && option == WORLD_OPTIONS.end()) continue;  // a key this game does not know
        const std::optional<std::int32_t> parsed = ParseInt(value);
        if (!parsed) {
            file.Skip(number, "'" + Shown(value) + "' is not a whole number from -2147483648 to 2147483647");
            continue;
        }
        if (serverMode) {
            file.serverMode = true;
            continue;
        }
        const auto v = static_cast<float>(*parsed);
        if (v < option->minValue || v > option->maxValue) {
            file.Skip(number, std::string(option->fileKey) + " must be from " + std::to_string(int(option->minValue)) +
                                  " to " + std::to_string(int(option->maxValue)) + ", not " + std::to_string(*parsed));
            continue;
        }
        file.worldOptions[std::string(option->preference)] = v;
    }
    return file;
}

void ServerSettingsFile::LogTo(Log& log, std::string_view withoutFile) const {
    if (found)
        log.Info("Loading server settings from {}", path);
    else
        log.Info("No server settings file found at {}. {}", path, withoutFile);
    for (const Note& n : notes) {
        if (n.warning)
            log.Warning("{}", n.text);
        else
            log.Info("{}", n.text);
    }
}

}  // namespace qs::game
