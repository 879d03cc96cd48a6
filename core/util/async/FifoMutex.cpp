#include "core/util/async/FifoMutex.h"

namespace palomir::trainer::async {

void FifoMutex::acquire(WorkerPool& pool, std::function<void()> onAcquired) {
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            waiters_.push_back({&pool, std::move(onAcquired)});
            return;
        }
        held_ = true;
    }
    pool.post(std::move(onAcquired));
}

void FifoMutex::release() {
    Waiter next;
    {
        std::lock_guard lock(mutex_);
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    // The lock passes straight to the next waiter, so no later request can overtake it.
    next.pool->post(std::move(next.run));
}

bool FifoMutex::isLocked() const {
    std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace palomir::trainer::async
