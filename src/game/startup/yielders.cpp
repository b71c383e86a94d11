#include "game/startup/yielders.h"

#include "engine/runtime.h"
#include "game/startup/current_runtime.h"

#include <cassert>

namespace qs::game {

Yielders::Yielders() {
    TimeIntervals.reserve(INITIAL_CAPACITY);
    RealTimeIntervals.reserve(INITIAL_CAPACITY);
}

Yielders& Yielders::Of(Runtime& runtime) { return runtime.Static<Yielders>(); }

const qs::WaitForSeconds& Yielders::Seconds(float seconds) {
    auto it = TimeIntervals.find(seconds);
    // The entry made on a miss stays, since nothing here removes it, so pass fixed durations
    // rather than freshly computed ones.
    if (it == TimeIntervals.end())
        it = TimeIntervals.emplace(seconds, std::make_unique<qs::WaitForSeconds>(seconds)).first;
    return *it->second;
}

const qs::WaitForSecondsRealtime& Yielders::SecondsRealtime(float seconds) {
    auto it = RealTimeIntervals.find(seconds);
    if (it == RealTimeIntervals.end())
        it = RealTimeIntervals.emplace(seconds, std::make_unique<qs::WaitForSecondsRealtime>(seconds)).first;
    return *it->second;
}

const qs::WaitForSeconds& Yielders::WaitForSeconds(float seconds) { return Of(CurrentRuntime()).Seconds(seconds); }

const qs::WaitForSecondsRealtime& Yielders::WaitForSecondsRealtime(float seconds) {
    return Of(CurrentRuntime()).SecondsRealtime(seconds);
}

const qs::WaitForEndOfFrame& Yielders::EndOfFrame() {
    // Made without a duration, so one object serves all runtimes.
    static const qs::WaitForEndOfFrame wait;
    return wait;
}

const qs::WaitForFixedUpdate& Yielders::FixedUpdate() {
    static const qs::WaitForFixedUpdate wait;
    return wait;
}

}  // namespace qs::game
