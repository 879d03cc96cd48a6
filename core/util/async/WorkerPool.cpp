#include "core/util/async/WorkerPool.h"

#include <algorithm>

namespace palomir::trainer::async {

namespace {
thread_local const WorkerPool* currentPool = nullptr;
}

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
}

bool WorkerPool::isWorkerThread() const { return currentPool == this; }

void WorkerPool::run() {
    currentPool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A job's failure belongs to its future; a bare posted job must not kill the pool.
        try {
            job();
        } catch (...) {
        }
    }
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: jobs may still run while static objects are torn down.
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

std::size_t WorkerPool::defaultThreadCount() {
    std::size_t n = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(n, 2, 8);
}

}  // namespace palomir::trainer::async
