// Numbers with fractions read from JSON content and templates, the companion of json_int.h: a
// value outside the field's range (1e300 into a float) or one that is not a number must never
// reach a conversion, so the reader checks it, logs one line naming the file and the key, and
// keeps the default.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace qs {

class Log;

// `value` as a number in [min, max]; nothing when it is not a number or is out of range.
// Whole numbers count as numbers (3 reads as 3.0).
std::optional<double> JsonNumber(const nlohmann::json& value, double min, double max);

// The number at `key` of `object`, else `fallback`: silently when the key is absent, with an
// error line naming `fileName` and `key` when the value is unusable.
double JsonFloat(const nlohmann::json& object, std::string_view key, double fallback, double min, double max,
                 std::string_view fileName, Log& log);

// The same, limited to the finite range of the field's own type.
template <std::floating_point T>
T JsonFloat(const nlohmann::json& object, std::string_view key, T fallback, std::string_view fileName, Log& log) {
    constexpr double LIMIT = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(JsonFloat(object, key, fallback, -LIMIT, LIMIT, fileName, log));
}

}  // namespace qs
