#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <type_traits>

#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::async {

// A lock granted in the order it was asked for. Waiting never blocks a
// thread: a waiter is a continuation that runs on the pool once it holds the
// lock. Not re-entrant: asking again while holding it waits for ever.
class FifoMutex {
public:
    // Queues `onAcquired`; it runs on `pool` once the lock is held, and must
    // call release() exactly once.
    void acquire(WorkerPool& pool, std::function<void()> onAcquired);
    void release();
    bool isLocked() const;

    // Runs `fn` on `pool` under the lock; the lock is released before the
    // future completes, also when `fn` fails.
    template <class F>
    auto withLock(WorkerPool& pool, F fn) -> Future<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        Promise<R> promise;
        auto future = promise.future();
        acquire(pool, [this, promise, fn = std::move(fn)]() mutable {
            Outcome<R> outcome = Outcome<R>::failure(nullptr);
            try {
                if constexpr (std::is_void_v<R>) { fn(); outcome = Outcome<R>::success({}); }
                else outcome = Outcome<R>::success(fn());
            } catch (...) {
                outcome = Outcome<R>::failure(std::current_exception());
            }
            release();
            if (outcome.ok()) {
                if constexpr (std::is_void_v<R>) promise.setValue();
                else promise.setValue(outcome.value());
            } else {
                promise.setError(outcome.error());
            }
        });
        return future;
    }

private:
    struct Waiter {
        WorkerPool* pool;
        std::function<void()> run;
    };
    mutable std::mutex mutex_;
    bool held_ = false;
    std::deque<Waiter> waiters_;
};

}  // namespace palomir::trainer::async
