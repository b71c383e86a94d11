#include "engine/json_int.h"

#include "engine/log.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qs {
namespace {

constexpr std::size_t MAX_SHOWN_VALUE = 40;  // characters of a bad value quoted in the error line

}  // namespace

std::string JsonShown(const nlohmann::json& value) {
    std::string text = value.dump();
    if (text.size() > MAX_SHOWN_VALUE) text = text.substr(0, MAX_SHOWN_VALUE) + "...";
    return text;
}

std::optional<std::int64_t> JsonWholeNumber(const nlohmann::json& value, std::int64_t min, std::int64_t max) {
    // is_number_integer() is also true for unsigned values, so this case must come first; read as
    // signed, a value above the int64 range would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        // A negative max is ruled out before the cast, which would turn -1 into the largest
        // uint64.
        if (max < 0 || v > static_cast<std::uint64_t>(max)) return std::nullopt;
        const auto s = static_cast<std::int64_t>(v);
        return s < min ? std::nullopt : std::optional(s);
    }
    if (value.is_number_integer()) {
        const std::int64_t v = value.get<std::int64_t>();
        return v < min || v > max ? std::nullopt : std::optional(v);
    }
    if (!value.is_number_float()) return std::nullopt;
    // With max 255, 255.0 passes, 255.5 fails the trunc test and 256.0 fails the upper bound.
    const double v = value.get<double>();
    // max + 1 as a double is exact for every bound up to 2^63, where max itself would round up.
    if (!std::isfinite(v) || std::trunc(v) != v || v < static_cast<double>(min) || v >= static_cast<double>(max) + 1.0)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::int64_t JsonInt(const nlohmann::json& object, std::string_view key, std::int64_t fallback, std::int64_t min,
                     std::int64_t max, std::string_view fileName, Log& log) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (auto v = JsonWholeNumber(*it, min, max)) return *v;
    log.Error("{}: \"{}\" must be a whole number from {} to {}, not {}; {} is used", fileName, key, min, max,
              JsonShown(*it), fallback);
    return fallback;
}

}  // namespace qs
