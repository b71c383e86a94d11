// Colours of the UI (RGBA, each 0..1) and parsing of the colour values used in text markup.
#pragma once

#include <glm/vec4.hpp>

#include <optional>
#include <string_view>

namespace qs::ui {

using Color = glm::vec4;

namespace colors {
inline constexpr Color WHITE{1, 1, 1, 1};
inline constexpr Color BLACK{0, 0, 0, 1};
inline constexpr Color CLEAR{0, 0, 0, 0};
}  // namespace colors

// A colour name of the markup ("yellow", "cyan", "orange", ... case-insensitive) or a hex value
// "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA". Nothing for anything else.
std::optional<Color> ParseColor(std::string_view value);

}  // namespace qs::ui
