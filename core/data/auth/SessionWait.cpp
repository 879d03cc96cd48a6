/*
 * Blocks the caller, or a pool worker, until the client's status moves off Initializing or the
 * timeout passes. A status that is already settled comes back at once, without using the pool.
 */
#include "core/data/auth/SessionWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace palomir::trainer::data::auth {

SessionStatus sitzungGeladenNow(const SupabaseClient& client, std::int64_t timeoutMs) {
    if (client.sessionStatus().value() != SessionStatus::Initializing) return client.sessionStatus().value();
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        SessionStatus status = SessionStatus::Initializing;
    };
    // The callback holds its own share of the Waiter, so a late call still finds the mutex and
    // status alive after this function has returned.
    auto w = std::make_shared<Waiter>();
    auto sub = client.sessionStatus().subscribe([w](const SessionStatus& s) {
        {
            std::lock_guard lock(w->mutex);
            w->status = s;
        }
        w->cv.notify_all();
    });
    std::unique_lock lock(w->mutex);
    // A negative timeout counts as 0, which still checks the predicate once.
    w->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                   [&] { return w->status != SessionStatus::Initializing; });
    return w->status;
}

async::Future<SessionStatus> sitzungGeladen(std::shared_ptr<SupabaseClient> client, std::int64_t timeoutMs,
                                            async::WorkerPool& pool) {
    if (client->sessionStatus().value() != SessionStatus::Initializing)
        return async::readyFuture(client->sessionStatus().value());
    return pool.submit([client, timeoutMs] { return sitzungGeladenNow(*client, timeoutMs); });
}

}  // namespace palomir::trainer::data::auth
