// Caches of wait objects, one per exact duration, so routines reuse waits instead of making one
// on every wait. Keys are compared as exact floats; callers use a small set of literal durations.
#pragma once

#include "engine/routine.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace qs {
class Runtime;
}

namespace qs::game {

struct FloatComparer {
    bool operator()(float a, float b) const { return a == b; }
    std::size_t operator()(float f) const { return std::hash<float>{}(f); }
};

class Yielders {
public:
    static constexpr std::size_t INITIAL_CAPACITY = 50;

    // The caches of the current runtime (Runtime::Current()).
    static const qs::WaitForSeconds& WaitForSeconds(float seconds);
    static const qs::WaitForSecondsRealtime& WaitForSecondsRealtime(float seconds);
    static const qs::WaitForEndOfFrame& EndOfFrame();
    static const qs::WaitForFixedUpdate& FixedUpdate();

    // The caches of a given runtime.
    static Yielders& Of(Runtime& runtime);
    const qs::WaitForSeconds& Seconds(float seconds);
    const qs::WaitForSecondsRealtime& SecondsRealtime(float seconds);

    Yielders();
    std::size_t CachedCount() const { return TimeIntervals.size() + RealTimeIntervals.size(); }

    // Nodes of an unordered_map never move, so the references handed out stay valid.
    std::unordered_map<float, std::unique_ptr<qs::WaitForSeconds>, FloatComparer, FloatComparer> TimeIntervals;
    std::unordered_map<float, std::unique_ptr<qs::WaitForSecondsRealtime>, FloatComparer, FloatComparer>
        RealTimeIntervals;
};

}  // namespace qs::game
