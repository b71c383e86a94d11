#include "engine/ui/color.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace qs::ui {
namespace {

// The HTML colour names that rich text understands, with their usual values.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 22> NAMED{{
    {"aqua", 0x00ffffff},     {"black", 0x000000ff},  {"blue", 0x0000ffff},    {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},     {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
    {"grey", 0x808080ff},     {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},   {"magenta", 0xff00ffff},
    {"maroon", 0x800000ff},   {"navy", 0x000080ff},   {"olive", 0x808000ff},   {"orange", 0xffa500ff},
    {"purple", 0x800080ff},   {"red", 0xff0000ff},    {"silver", 0xc0c0c0ff},  {"teal", 0x008080ff},
    {"white", 0xffffffff},    {"yellow", 0xffff00ff},
}};

Color FromRgba(std::uint32_t v) {
    return {((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

std::optional<Color> ParseColor(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty() && value.front() == '#') {
        std::string_view hex = value.substr(1);
        std::uint32_t digits = 0;
        for (char c : hex) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            digits = digits * 16 + static_cast<std::uint32_t>(d);
        }
        switch (hex.size()) {
            case 3:  // #RGB: each digit doubled, opaque
            case 4: {
                std::uint32_t v = 0;
                for (char c : hex) v = v * 256 + static_cast<std::uint32_t>(HexDigit(c) * 17);
                return FromRgba(hex.size() == 3 ? (v << 8) | 0xff : v);
            }
            case 6: return FromRgba((digits << 8) | 0xff);
            case 8: return FromRgba(digits);
            default: return std::nullopt;
        }
    }
    for (const auto& [name, rgba] : NAMED)
        if (EqualsIgnoreCase(name, value)) return FromRgba(rgba);
    return std::nullopt;
}

}  // namespace qs::ui
