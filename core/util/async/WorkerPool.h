#pragma once
#include <condition_variable>
#include <cstddef>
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

    // The core's one background pool; lives until the process ends.
    static WorkerPool& shared();
    static std::size_t defaultThreadCount();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace palomir::trainer::async
