/*
 * Counts the jobs handed to a pool so that their owner can cancel and wait for them. launch()
 * raises the count under the lock before posting, the posted wrapper lowers it whether the job
 * ran, threw or was skipped, and join() sleeps until it is zero.
 */
#include "core/util/async/TaskScope.h"

namespace palomir::trainer::async {

TaskScope::TaskScope(WorkerPool& pool) : pool_(pool), state_(std::make_shared<State>()) {}

TaskScope::~TaskScope() {
    cancel();
    join();
}

bool TaskScope::launch(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return false;
        ++state_->pending;
    }
    // The wrapper shares ownership of the state: it still has to release the mutex after its last
    // notify, when join() may already have returned and the scope be gone.
    pool_.post([state = state_, job = std::move(job)] {
        bool skip;
        {
            std::lock_guard lock(state->mutex);
            skip = state->cancelled;
        }
        bool failed = false;
        if (!skip) {
            try {
                job();
            } catch (...) {
                failed = true;
            }
        }
        std::lock_guard lock(state->mutex);
        if (failed) ++state->failures;
        if (--state->pending == 0) state->idle.notify_all();
    });
    return true;
}

void TaskScope::cancel() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
}

bool TaskScope::cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void TaskScope::join() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->pending == 0; });
}

std::size_t TaskScope::failureCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->failures;
}

}  // namespace palomir::trainer::async
