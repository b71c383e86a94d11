// The console's words and texts, apart from any widget: the slash commands a line may hold, the
// "/time hh:mm" argument, the welcome hint, and the command list and key sheet ("/help",
// "/keys"), whose descriptions come from the localisation table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {
class Localization;
}

namespace qs::game {

enum class ConsoleCommand { Clear, Keys, Help, Debug, Time, None };

// The first of "/CLEAR", "/KEYS", "/HELP", "/DEBUG", "/TIME", in that order, found anywhere in
// the upper-cased line ("try /help" asks for help); None when the line holds none.
ConsoleCommand FindConsoleCommand(std::string_view line);

// What a time line asks for: its second word as "h:m", both parts decimal numbers.
struct TimeRequest {
    enum class Kind { NoArgument, NotAClock, Hours } kind = Kind::NoArgument;
    float hours = 0;  // h + m / 60
};
TimeRequest ParseTimeCommand(std::string_view line);

// The console's texts, each in the current language; values (keys and commands) stay as they are.
std::string ConsoleWelcomeText(const Localization& table);
// The lines of "/help" and "/keys" as the log shows them, the last without a line break.
std::string CommandListText(const Localization& table);
std::string KeySheetText(const Localization& table);
std::string InvalidCommandText(const Localization& table);

// `o` as the log and the debug window show a value: in yellow.
std::string YellowValue(std::string_view o);

}  // namespace qs::game
