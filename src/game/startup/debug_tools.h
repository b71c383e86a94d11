// Developer logging facade. Switched off at build time in the delivered configuration: every
// operation compiles to nothing unless the build option QS_DEBUG_TOOLS is on, in which case the
// lines go to the current runtime's log.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace qs {
class GameObject;
}

namespace qs::game::DebugTools {

#if defined(QS_DEBUG_TOOLS)
inline constexpr bool ENABLED = true;
#else
inline constexpr bool ENABLED = false;
#endif

void Write(int level, std::string_view message, const GameObject* context);  // 0 info, 1 warning, 2 error

inline void Log(std::string_view message, const GameObject* context = nullptr) {
    if constexpr (ENABLED) Write(0, message, context);
}
inline void LogWarning(std::string_view message, const GameObject* context = nullptr) {
    if constexpr (ENABLED) Write(1, message, context);
}
inline void LogError(std::string_view message, const GameObject* context = nullptr) {
    if constexpr (ENABLED) Write(2, message, context);
}

// "text: <a><b><c>" on one line.
template <class List>
std::string FormatList(std::string_view text, const List& list) {
    std::string line(text);
    line += ": ";
    for (const auto& element : list) line += fmt::format("<{}>", element);
    return line;
}

template <class List>
void LogList(std::string_view text, const List& list, const GameObject* context = nullptr) {
    if constexpr (ENABLED) Write(0, FormatList(text, list), context);
}
template <class List>
void LogErrorList(std::string_view text, const List& list, const GameObject* context = nullptr) {
    if constexpr (ENABLED) Write(2, FormatList(text, list), context);
}

}  // namespace qs::game::DebugTools
