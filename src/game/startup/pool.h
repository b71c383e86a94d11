// The shared end-of-frame wait used by every start-up routine.
#pragma once

#include "engine/routine.h"

namespace qs::game {

struct Pool {
    // One object for the whole process; waits hold no state, so sharing it is safe.
    static const qs::WaitForEndOfFrame& WaitForEndOfFrame() {
        static const qs::WaitForEndOfFrame wait;
        return wait;
    }
};

}  // namespace qs::game
