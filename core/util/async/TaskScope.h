#pragma once
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::async {

// A group of background jobs on one pool. A job that fails is dropped; its
// siblings run on. cancel() stops jobs that have not started yet.
class TaskScope {
public:
    explicit TaskScope(WorkerPool& pool = WorkerPool::shared());
    ~TaskScope();  // cancels, then waits for the running jobs
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Returns false when the scope is already cancelled.
    bool launch(std::function<void()> job);
    void cancel();
    bool cancelled() const;
    // Waits until every launched job has finished or was skipped.
    void join();
    std::size_t failureCount() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t pending = 0;
        std::size_t failures = 0;
        bool cancelled = false;
    };
    WorkerPool& pool_;
    std::shared_ptr<State> state_;
};

}  // namespace palomir::trainer::async
