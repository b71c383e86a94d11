// The runtime whose frame is running, for the game's static services that the game's code
// calls without an object at hand (the routine runner, the cached waits, the remote
// configuration). Using one outside a frame or a Runtime::Scope is a bug of the caller.
#pragma once

#include "engine/runtime.h"

#include <cassert>

namespace qs::game {

inline Runtime& CurrentRuntime() {
    Runtime* r = Runtime::Current();
    assert(r && "a static game service is used from a runtime's frame or a Runtime::Scope");
    return *r;
}

}  // namespace qs::game
