// Values read from the game's JSON content, which is outside input: a value of the wrong type, or
// a number unfit for its field, gives the built-in value; numbers are read from a ContentDoc so
// the error line names the file and the key (whole numbers go through JsonInt).
#pragma once

#include "engine/json_float.h"
#include "engine/json_int.h"
#include "engine/log.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <type_traits>

namespace qs::game {

// A content document with the file it came from, so that a number unfit for its field is reported
// with the file and the key. It reads as its document wherever plain JSON is asked for.
struct ContentDoc {
    const nlohmann::json& doc;
    const char* file;
    Log& log;
    operator const nlohmann::json&() const { return doc; }
    // A member object of this document (an empty one when it is missing or not an object), read
    // with this document's file.
    ContentDoc Sub(const char* key) const;
    ContentDoc Of(const nlohmann::json& element) const { return {element, file, log}; }
};

// A value of the right type, else the fallback. Numbers need the document's file, for the error
// line a value out of range gives.
template <class T>
T Get(const nlohmann::json& j, const char* key, T fallback) {
    static_assert(!std::is_arithmetic_v<T> || std::is_same_v<T, bool>, "numbers are read from a ContentDoc");
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else {
        return it->is_string() ? it->get<std::string>() : fallback;
    }
}
template <class T>
T Get(const ContentDoc& d, const char* key, T fallback) {
    if constexpr (std::is_floating_point_v<T>)
        return JsonFloat<T>(d.doc, key, fallback, d.file, d.log);
    else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
        return JsonInt<T>(d.doc, key, fallback, d.file, d.log);
    else
        return Get<T>(d.doc, key, fallback);
}

inline glm::vec3 GetVec3(const ContentDoc& d, const char* key, glm::vec3 fallback) {
    auto it = d.doc.find(key);
    if (it == d.doc.end()) return fallback;
    constexpr double LIMIT = std::numeric_limits<float>::max();
    glm::vec3 v = fallback;
    bool ok = it->is_array() && it->size() == 3;
    for (int i = 0; ok && i < 3; ++i) {
        const auto n = JsonNumber((*it)[i], -LIMIT, LIMIT);
        ok = n.has_value();
        if (ok) v[i] = static_cast<float>(*n);
    }
    if (ok) return v;
    d.log.Error("{}: \"{}\" must be three numbers from {} to {}, not {}; the built-in value is used", d.file, key,
                -LIMIT, LIMIT, JsonShown(*it));
    return fallback;
}

inline ContentDoc ContentDoc::Sub(const char* key) const {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = doc.find(key);
    return {it != doc.end() && it->is_object() ? *it : empty, file, log};
}

}  // namespace qs::game
