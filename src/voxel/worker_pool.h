// A fixed set of worker threads taking jobs from one queue. Used for terrain generation and for
// compressing and writing saves, so the main thread never waits on either.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::voxel {

class WorkerPool {
public:
    // `threads` 0 means every CPU this process may use but one (at least one thread).
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();  // finishes the running jobs, drops queued ones, joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // `first`: ahead of everything queued (a chunk someone is waiting for).
    void Submit(std::function<void()> job, bool first = false);
    int threadCount() const { return static_cast<int>(_threads.size()); }
    std::size_t queued() const;
    // Blocks until the queue is empty and no job runs (tests, tools, shutdown of a save).
    void WaitIdle();

private:
    void Run();

    mutable std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    int _running = 0;
    bool _stop = false;
};

}  // namespace qs::voxel
