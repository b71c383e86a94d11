/*
 * Runs posted calls one at a time on its own thread; _mutex guards the queue and the stop flag,
 * and _wake tells the thread that one of them changed.
 */
#include "game/ads/sdk_thread.h"

namespace qs::game {

// The thread starts at once, so _thread is declared last: the mutex, queue and flag exist before
// Run uses them.
SdkThread::SdkThread() : _thread([this] { Run(); }) {}

SdkThread::~SdkThread() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void SdkThread::Post(std::function<void()> call) {
    {
        std::lock_guard lock(_mutex);
        _calls.push_back(std::move(call));
    }
    _wake.notify_one();
}

void SdkThread::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || !_calls.empty(); });
        if (_stop) return;
        auto call = std::move(_calls.front());
        _calls.pop_front();
        // Unlocked while the call runs, so the call can itself Post without a deadlock.
        lock.unlock();
        call();
        lock.lock();
    }
}

}  // namespace qs::game
