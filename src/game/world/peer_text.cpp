#include "game/world/peer_text.h"

#include "engine/ui/rich_text.h"
#include "engine/ui/utf8.h"

#include <algorithm>

#include <cstdint>
#include <optional>

namespace qs::game {
namespace {

// Input past this multiple of the limit is never looked at, so a huge line costs no more than a
// long one; markup removal can shrink text, hence the margin.
constexpr std::size_t INPUT_MARGIN = 8;

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes
};

// Lead bytes of multi-byte sequences: the bits that mark the length, and the smallest code point
// that needs that length (anything smaller is an overlong form).
struct LeadByte {
    unsigned char mask, marker;
    std::size_t length;
    char32_t minimum;
};
constexpr LeadByte LEAD_BYTES[] = {{0xe0, 0xc0, 2, 0x80}, {0xf0, 0xe0, 3, 0x800}, {0xf8, 0xf0, 4, 0x10000}};

// The code point starting at `at`; nothing for a malformed, overlong, surrogate or out-of-range
// sequence (its first byte is then skipped alone).
std::optional<CodePoint> Decode(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return CodePoint{lead, 1};
    const LeadByte* kind = nullptr;
    for (const LeadByte& k : LEAD_BYTES)
        if ((lead & k.mask) == k.marker) kind = &k;
    if (!kind || at + kind->length > s.size()) return std::nullopt;
    const std::size_t length = kind->length;
    const char32_t minimum = kind->minimum;
    char32_t value = lead & static_cast<unsigned char>(~kind->mask);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[at + i]);
        if ((c & 0xc0) != 0x80) return std::nullopt;
        value = (value << 6) | (c & 0x3f);
    }
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
    return CodePoint{value, length};
}

bool IsLineBreak(char32_t c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Controls and the format characters that reorder or hide what follows on the line.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x200e && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string WithoutControls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto cp = Decode(s, i);
        if (!cp) {
            ++i;
            continue;
        }
        if (IsLineBreak(cp->value)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else if (!IsControl(cp->value)) {
            out.append(s.substr(i, cp->length));
        }
        i += cp->length;
    }
    return out;
}

// Removing a tag can join its neighbours into a new one ("<<b></b>b>"), so repeat until none is left.
std::string WithoutMarkup(std::string s) {
    for (;;) {
        std::string next = ui::RichText::RemoveTags(s);
        if (next.size() == s.size()) return s;
        s = std::move(next);
    }
}

// At most `maxLength` bytes, never ending inside a character (the text is valid UTF-8 by now).
std::string_view Cut(std::string_view s, std::size_t maxLength) {
    if (s.size() <= maxLength) return s;
    std::size_t end = maxLength;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80) --end;
    return s.substr(0, end);
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string PlainPeerText(std::string_view text, std::size_t maxLength) {
    if (maxLength < text.size() / INPUT_MARGIN) text = text.substr(0, maxLength * INPUT_MARGIN);
    const std::string plain = WithoutMarkup(WithoutControls(text));
    return std::string(Trimmed(Cut(Trimmed(plain), maxLength)));
}

std::string ConsoleLine(std::string_view typed, std::size_t maxLength) {
    std::string out;
    out.reserve(std::min(typed.size(), maxLength));
    for (std::string_view c : ui::utf8::Split(typed)) {
        if (c.size() == 1 && std::find(std::begin(CONSOLE_FORBIDDEN_CHARACTERS), std::end(CONSOLE_FORBIDDEN_CHARACTERS), c[0]) !=
                                 std::end(CONSOLE_FORBIDDEN_CHARACTERS))
            continue;
        if (out.size() + c.size() > maxLength) break;
        out.append(c);
    }
    return out;
}

}  // namespace qs::game
