#include "engine/frame_loop.h"

#include "engine/app_lifecycle.h"
#include "engine/frame_times.h"
#include "engine/runtime.h"

#include <chrono>
#include <thread>

namespace qs {

void RunFrameLoop(Runtime& runtime, const FrameLoopSettings& settings, const std::atomic<bool>& stop,
                  const std::function<bool()>& keepGoing) {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / (settings.framesPerSecond > 0 ? settings.framesPerSecond : 60)));
    const auto start = clock::now();
    auto last = start;
    auto next = start;
    const AppLifecycle& lifecycle = AppLifecycle::Of(runtime);
    FrameTimes& times = FrameTimes::Of(runtime);
    while (!stop.load() && !lifecycle.quitRequested()) {
        const auto now = clock::now();
        runtime.Step(std::chrono::duration<double>(now - last).count());
        last = now;
        times.Add(std::chrono::duration<double>(clock::now() - now).count());
        if (lifecycle.quitRequested()) break;
        if (keepGoing && !keepGoing()) break;
        if (settings.exitAfter > 0 && std::chrono::duration<double>(clock::now() - start).count() >= settings.exitAfter)
            break;
        next += period;
        // After a long stall, start counting again rather than racing to catch up.
        if (next < clock::now()) next = clock::now();
        std::this_thread::sleep_until(next);
    }
}

}  // namespace qs
