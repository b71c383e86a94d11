/*
 * Walks UTF-8 text one code point at a time. Length, Offset and Split all step with Next, so their
 * indexes agree even on malformed input.
 */
#include "engine/ui/utf8.h"

namespace qs::ui::utf8 {
namespace {

std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xe0) == 0xc0) return 2;
    if ((lead & 0xf0) == 0xe0) return 3;
    if ((lead & 0xf8) == 0xf0) return 4;
    return 1;  // continuation or invalid lead byte: taken alone
}

// Needs `at` inside the text and always advances by at least one byte, so the callers' loops end.
// The bytes e2 82 followed by "a" give a step of two: the lead asks for three, but "a" is no
// continuation byte.
std::size_t Next(std::string_view text, std::size_t at) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(text[at]));
    std::size_t end = at + 1;
    // Only real continuation bytes belong to the sequence; a truncated one ends early.
    while (end < text.size() && end < at + n && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) ++end;
    return end;
}

}  // namespace

std::size_t Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = Next(text, i)) ++count;
    return count;
}

std::size_t Offset(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < text.size(); ++n) i = Next(text, i);
    return i;
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = Next(text, i);
        out.push_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

}  // namespace qs::ui::utf8
