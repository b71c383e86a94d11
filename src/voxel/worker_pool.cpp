/*
 * Worker threads sleep in Run until Submit queues a job under the shared mutex and wakes one of
 * them.
 */
#include "voxel/worker_pool.h"

#include "engine/cpu_count.h"

namespace qs::voxel {

WorkerPool::WorkerPool(int threads) {
    threads = WorkerThreadCount(threads);
    for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    for (auto& t : _threads) t.join();
}

void WorkerPool::Submit(std::function<void()> job, bool first) {
    {
        std::lock_guard lock(_mutex);
        if (first) _jobs.push_front(std::move(job));
        else _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(_mutex);
    return _jobs.size();
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _jobs.empty() && _running == 0; });
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Tested before the queue, so stopping wins over waiting work.
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // Raised under the same lock as the pop, so WaitIdle cannot see an empty queue while a
            // job is in hand.
            ++_running;
        }
        // Runs unlocked, so other workers can take jobs and a job may call Submit.
        job();
        {
            std::lock_guard lock(_mutex);
            --_running;
            if (_jobs.empty() && _running == 0) _idle.notify_all();
        }
    }
}

}  // namespace qs::voxel
