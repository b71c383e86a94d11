// The thread a desktop SDK raises its events on, as the mobile SDKs do: calls posted to it run
// there in order. It stops (dropping what is still queued) when it is destroyed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qs::game {

class SdkThread {
public:
    SdkThread();
    ~SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;

    void Post(std::function<void()> call);  // thread-safe

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _calls;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace qs::game
