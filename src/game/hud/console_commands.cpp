#include "game/hud/console_commands.h"

#include "engine/localization.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace qs::game {
namespace {

struct Keyword {
    const char* word;
    ConsoleCommand command;
};
constexpr Keyword KEYWORDS[] = {{"/CLEAR", ConsoleCommand::Clear},
                                {"/KEYS", ConsoleCommand::Keys},
                                {"/HELP", ConsoleCommand::Help},
                                {"/DEBUG", ConsoleCommand::Debug},
                                {"/TIME", ConsoleCommand::Time}};

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A decimal number as a whole: "7", "30", "7.5"; not "7x", "1e2" or "".
std::optional<double> Decimal(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One row of a list: a value in yellow (none for a heading) and its text, a localisation key.
struct Row {
    const char* value;
    const char* key;
};
constexpr Row COMMAND_ROWS[] = {{nullptr, "console_commands_title"}, {"/help", "console_help_help"},
                                {"/keys", "console_help_keys"},      {"/clear", "console_help_clear"},
                                {"/time hh:mm", "console_help_time"}, {"/debug", "console_help_debug"},
                                {nullptr, "console_help_return"}};
constexpr Row KEY_ROWS[] = {{nullptr, "console_keys_title"},
                            {"W/A/S/D", "console_keys_move"},
                            {"F", "console_keys_fly"},
                            {"Q/E", "console_keys_fly_up_down"},
                            {"C", "console_keys_crouch"},
                            {"Left Shift", "console_keys_run"},
                            {"T", "console_keys_interact"},
                            {"G", "console_keys_throw"},
                            {"L", "console_keys_light"},
                            {"Mouse Move", "console_keys_look"},
                            {"Mouse Left Button", "console_keys_fire"},
                            {"Mouse Right Button", "console_keys_build"},
                            {"Tab", "console_keys_inventory"},
                            {"Esc", "console_keys_escape"},
                            {"B", "console_keys_build_mode"},
                            {"F1", "console_keys_console"},
                            {"F2", "console_keys_debug"},
                            {"Control + F3", "console_keys_load"},
                            {"F8", "console_keys_fps"}};

template <std::size_t N>
std::string Rows(const Localization& table, const Row (&rows)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].value) out += YellowValue(rows[i].value);
        out += table.Get(rows[i].key);
        // Load and quick save share one line.
        if (std::string_view(rows[i].key) == "console_keys_load") out += YellowValue("Control + F4") + table.Get("console_keys_save");
        if (i + 1 < N) out += '\n';
    }
    return out;
}

}  // namespace

ConsoleCommand FindConsoleCommand(std::string_view line) {
    std::string upper(line);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const Keyword& k : KEYWORDS)
        if (upper.find(k.word) != std::string::npos) return k.command;
    return ConsoleCommand::None;
}

TimeRequest ParseTimeCommand(std::string_view line) {
    const std::vector<std::string_view> words = Split(line, ' ');
    if (words.size() < 2) return {};
    const std::vector<std::string_view> parts = Split(words[1], ':');
    TimeRequest request{TimeRequest::Kind::NotAClock, 0};
    if (parts.size() != 2) return request;
    const std::optional<double> h = Decimal(parts[0]), m = Decimal(parts[1]);
    if (!h || !m) return request;
    request.kind = TimeRequest::Kind::Hours;
    request.hours = static_cast<float>(*h + *m / 60.0);
    return request;
}

std::string YellowValue(std::string_view o) { return "<color=yellow>" + std::string(o) + "</color>"; }

std::string ConsoleWelcomeText(const Localization& table) { return table.Get("console_welcome"); }
std::string CommandListText(const Localization& table) { return Rows(table, COMMAND_ROWS); }
std::string KeySheetText(const Localization& table) { return Rows(table, KEY_ROWS); }
std::string InvalidCommandText(const Localization& table) { return table.Get("console_invalid_command"); }

}  // namespace qs::game
