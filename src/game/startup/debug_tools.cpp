/*
 * Sends a developer message to the log of the context object's runtime, or of the current runtime
 * without a context, and drops it when there is neither.
 */
#include "game/startup/debug_tools.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

namespace qs::game::DebugTools {

void Write(int level, std::string_view message, const GameObject* context) {
    Runtime* r = context ? &context->runtime() : Runtime::Current();
    if (!r) return;
    std::string line = context ? fmt::format("{} ({})", message, context->name()) : std::string(message);
    // Levels other than 1 and 2 are written as information.
    r->log().Write(level == 2 ? LogLevel::Error : level == 1 ? LogLevel::Warning : LogLevel::Info, line);
}

}  // namespace qs::game::DebugTools
