// UTF-8 helpers for text editing: the caret and the character limit count code points, so that
// Cyrillic and other multi-byte text is never cut in the middle of a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qs::ui::utf8 {

// Number of code points (a stray continuation byte counts as one, so bad input never loops).
std::size_t Length(std::string_view text);
// Byte offset of code point `index` (clamped to the end).
std::size_t Offset(std::string_view text, std::size_t index);
// The text split into its code points, each as its own UTF-8 sequence.
std::vector<std::string_view> Split(std::string_view text);

}  // namespace qs::ui::utf8
