/*
 * Each worker thread loops in Run, sleeping until the queue holds a job or the pool is stopping,
 * and the one mutex guards both the queue and the stop flag.
 */
#include "client/worker_pool.h"

#include <algorithm>

namespace qs::client {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) _threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    for (auto& t : _threads) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(_mutex);
    return _jobs.size();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // Tested before the queue, so a stopping pool takes no further job.
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Called with the lock released, so other threads can submit and take jobs meanwhile.
        job();
    }
}

}  // namespace qs::client
