// A fixed set of worker threads taking jobs from one queue, for CPU work the main thread must not
// wait on (chunk meshing). Jobs hand their results back through whatever they capture.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::client {

class WorkerPool {
public:
    explicit WorkerPool(int threads);  // at least one
    ~WorkerPool();                     // drops queued jobs, finishes running ones, joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);
    int threadCount() const { return static_cast<int>(_threads.size()); }
    std::size_t queued() const;

private:
    void Run();
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    bool _stopping = false;
};

}  // namespace qs::client
