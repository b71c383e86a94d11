#include "engine/json_float.h"

#include "engine/json_int.h"
#include "engine/log.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qs {

std::optional<double> JsonNumber(const nlohmann::json& value, double min, double max) {
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < min || v > max) return std::nullopt;
    return v;
}

double JsonFloat(const nlohmann::json& object, std::string_view key, double fallback, double min, double max,
                 std::string_view fileName, Log& log) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (auto v = JsonNumber(*it, min, max)) return *v;
    log.Error("{}: \"{}\" must be a number from {} to {}, not {}; {} is used", fileName, key, min, max,
              JsonShown(*it), fallback);
    return fallback;
}

}  // namespace qs
