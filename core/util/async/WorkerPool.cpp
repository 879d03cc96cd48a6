/*
 * Worker threads take jobs from one queue in ticket order, each noting the ticket it runs. drain()
 * remembers the next ticket and waits until no queued or running job has a lower one. The queue,
 * tickets and stop flag are guarded by mutex_; jobs run outside it and so may post more.
 */
#include "core/util/async/WorkerPool.h"

#include <algorithm>

namespace palomir::trainer::async {

namespace {
thread_local const WorkerPool* currentPool = nullptr;
thread_local std::size_t currentIndex = 0;
}

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    // Filled before the first thread starts, since run() reads its slot straight away.
    running_.assign(threads, kIdle);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(i); });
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
        jobs_.push_back({nextTicket_++, std::move(job)});
    }
    cv_.notify_one();
}

bool WorkerPool::isWorkerThread() const { return currentPool == this; }

std::uint64_t WorkerPool::oldestUnfinished(std::size_t skip) const {
    // The queue is ascending, so its front is its oldest. kIdle is the largest value and cannot
    // lower the minimum: front 7 with threads on 5 and kIdle gives 5, or 7 when the thread on 5 is
    // skipped.
    std::uint64_t oldest = jobs_.empty() ? nextTicket_ : jobs_.front().ticket;
    for (std::size_t i = 0; i < running_.size(); ++i)
        if (i != skip) oldest = std::min(oldest, running_[i]);
    return oldest;
}

bool WorkerPool::drain(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t mark = nextTicket_;
    // For a caller outside the pool this is one past the last index, so no thread is skipped.
    const std::size_t self = isWorkerThread() ? currentIndex : running_.size();
    ++drainers_;
    const bool done = finished_.wait_for(lock, limit, [&] { return oldestUnfinished(self) >= mark; });
    --drainers_;
    return done;
}

void WorkerPool::run(std::size_t index) {
    currentPool = this;
    currentIndex = index;
    for (;;) {
        // Scoped to one round, so the job's captures are destroyed before its slot is marked idle.
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // The job before is finished: one lock per job for both steps.
            if (running_[index] != kIdle) {
                running_[index] = kIdle;
                if (drainers_ > 0) finished_.notify_all();
            }
            cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // An empty queue gets here only when stopping, so queued jobs are still run first.
            if (jobs_.empty()) return;
            running_[index] = jobs_.front().ticket;
            job = std::move(jobs_.front().run);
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
