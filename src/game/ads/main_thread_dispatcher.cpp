/*
 * Collects handlers under a mutex and runs them in batches from a NetworkReceive frame hook, which
 * lasts as long as the dispatcher.
 */
#include "game/ads/main_thread_dispatcher.h"

namespace qs::game {

MainThreadDispatcher::MainThreadDispatcher(Runtime& runtime)
    : _runtime(runtime), _hook(runtime.AddHook(FrameStage::NetworkReceive, [this] { RunPending(); })) {}

MainThreadDispatcher::~MainThreadDispatcher() { _runtime.RemoveHook(_hook); }

void MainThreadDispatcher::Post(std::function<void()> action) {
    std::lock_guard lock(_mutex);
    _pending.push_back(std::move(action));
}

void MainThreadDispatcher::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        // Swapping keeps the lock short and leaves it free while handlers run. A handler may
        // therefore call Post; its action waits for the next batch.
        batch.swap(_pending);
    }
    // A handler that throws must not take the others with it, nor the frame.
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            _runtime.log().Error("Ad SDK handler failed: {}", e.what());
        }
    }
}

}  // namespace qs::game
