// Values read from the game's JSON content, which is outside input: a value of the wrong type or
// not finite gives the fallback, so a template always gets a usable tunable (whole numbers go
// through JsonInt, which also logs what it refuses).
#pragma once

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <type_traits>

namespace qs::game {

template <class T>
T Get(const nlohmann::json& j, const char* key, T fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (!it->is_number()) return fallback;
        const double v = it->get<double>();
        return std::isfinite(v) ? static_cast<T>(v) : fallback;
    } else {
        return it->is_string() ? it->get<std::string>() : fallback;
    }
}

inline glm::vec3 GetVec3(const nlohmann::json& j, const char* key, glm::vec3 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 3) return fallback;
    for (const auto& e : *it)
        if (!e.is_number() || !std::isfinite(e.get<double>())) return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

// The member `key` when it is an object, else an empty object.
inline const nlohmann::json& GetObject(const nlohmann::json& j, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? *it : empty;
}

}  // namespace qs::game
