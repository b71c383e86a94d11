// Whole numbers read from JSON content and templates. A number too large for its field, a fraction
// or a string where a count belongs must never reach a cast (that is undefined behaviour): the
// reader checks the range, logs one line naming the file and the key, and keeps the default.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qs {

class Log;

// A bad value as an error line quotes it: its JSON text, cut short when long.
std::string JsonShown(const nlohmann::json& value);

// `value` as a whole number in [min, max]; nothing when it is not a number, not integral (2.5),
// or out of range (18888888888888888234, 1e30). An integral float such as 24.0 is accepted.
std::optional<std::int64_t> JsonWholeNumber(const nlohmann::json& value, std::int64_t min, std::int64_t max);

// The whole number at `key` of `object`, else `fallback`: silently when the key is absent, with
// an error line naming `fileName` and `key` when the value is unusable.
std::int64_t JsonInt(const nlohmann::json& object, std::string_view key, std::int64_t fallback, std::int64_t min,
                     std::int64_t max, std::string_view fileName, Log& log);

// The same, limited to the range of the field's own type.
template <std::integral T>
requires(!std::is_same_v<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t))) T
    JsonInt(const nlohmann::json& object, std::string_view key, T fallback, std::string_view fileName, Log& log) {
    return static_cast<T>(
        JsonInt(object, key, fallback, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), fileName, log));
}

}  // namespace qs
