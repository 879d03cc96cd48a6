#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/util/async/Future.h"

namespace palomir::trainer::async {

// A fixed set of threads running posted jobs in the order posted.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads = defaultThreadCount());
    ~WorkerPool();  // runs the queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

    // Runs `fn` on the pool; its result or failure completes the future.
    template <class F>
    auto submit(F fn) -> Future<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        Promise<R> promise;
        auto future = promise.future();
        post([promise, fn = std::move(fn)]() mutable { promise.fulfil(fn); });
        return future;
    }

    std::size_t threadCount() const { return threads_.size(); }
    // True on one of this pool's threads.
    bool isWorkerThread() const;

    // Waits until every job posted before the call has finished, at most
    // `limit`; returns whether they all did. Jobs posted meanwhile are not
    // waited for. Called from a job, that job itself is not waited for.
    bool drain(std::chrono::milliseconds limit);

    // The core's one background pool; lives until the process ends.
    static WorkerPool& shared();
    static std::size_t defaultThreadCount();

private:
    static constexpr std::uint64_t kIdle = UINT64_MAX;
    struct Job {
        std::uint64_t ticket;
        std::function<void()> run;
    };

    void run(std::size_t index);
    // The oldest ticket not finished yet, leaving out thread `skip`; guarded by mutex_.
    std::uint64_t oldestUnfinished(std::size_t skip) const;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;  // tickets ascending
    std::uint64_t nextTicket_ = 0;
    std::vector<std::uint64_t> running_;  // per thread: ticket of its job, or kIdle
    std::condition_variable finished_;
    std::size_t drainers_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace palomir::trainer::async
