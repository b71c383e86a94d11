// The ad and analytics SDKs report on threads of their own. A dispatcher takes their handlers
// from any thread and runs them on the runtime's main thread at the start of the next frame, so
// provider state and game actions are only ever touched there. Handlers still queued when the
// dispatcher goes away are dropped: their provider is gone with it.
#pragma once

#include "engine/runtime.h"

#include <functional>
#include <mutex>
#include <vector>

namespace qs::game {

class MainThreadDispatcher {
public:
    explicit MainThreadDispatcher(Runtime& runtime);
    ~MainThreadDispatcher();
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // Thread-safe.
    void Post(std::function<void()> action);
    // Main thread: runs what has been posted so far.
    void RunPending();

private:
    Runtime& _runtime;
    Runtime::HookId _hook;
    std::mutex _mutex;
    std::vector<std::function<void()>> _pending;
};

}  // namespace qs::game
