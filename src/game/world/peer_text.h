// Text that came from another peer (chat lines, player names), made safe to show and to log:
// one plain line that neither forges a line of its own nor restyles the HUD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qs::game {

// `text` without control characters (C0, DEL, C1, Unicode line separators and bidirectional
// overrides; a run of line breaks and tabs becomes one space), without invalid UTF-8, and without
// any markup tag the UI text would interpret; trimmed of spaces at both ends and cut to at most
// `maxLength` bytes on a character boundary. Empty when nothing printable is left.
std::string PlainPeerText(std::string_view text, std::size_t maxLength);

// The characters the console takes out of every typed line.
inline constexpr char CONSOLE_FORBIDDEN_CHARACTERS[] = {'<', '>'};
// A typed console line as its own client takes it, before it is shown or sent: without the
// forbidden characters, cut to at most `maxLength` bytes on a character boundary. Empty for a
// line made only of forbidden characters. (The server still cleans what it passes on.)
std::string ConsoleLine(std::string_view typed, std::size_t maxLength);

}  // namespace qs::game
