/*
 * Runs tasks on detached threads and makes their waits cancellable through a token kept per
 * thread. JobScope::launch installs the job's token with TokenScope around the body; a wait
 * registers a waker with that token, blocks on a condition variable and throws Cancelled once the
 * token is cancelled. Tokens form a tree, so cancelling a scope reaches its jobs. Job::join and
 * joinAll stand apart: they ignore the caller's cancellation.
 */
#include "core/data/sync/Tasks.h"

#include <chrono>
#include <thread>

namespace palomir::trainer::data::sync {

namespace {
thread_local std::shared_ptr<CancelToken> tlsToken;
// Depth of nested NonCancellable sections on this thread; cancellation shows only at 0.
thread_local int tlsShield = 0;
}  // namespace

// ---- tokens -------------------------------------------------------------

std::shared_ptr<CancelToken> CancelToken::make(const std::shared_ptr<CancelToken>& parent) {
    std::shared_ptr<CancelToken> t(new CancelToken());
    if (parent) {
        t->parent_ = parent;
        // Held weakly, so the parent's waker doesn't keep a dropped child alive. If the parent is
        // already cancelled, the child is cancelled before make returns.
        std::weak_ptr<CancelToken> weak = t;
        t->parentWaker_ = parent->onCancel([weak] {
            if (auto child = weak.lock()) child->cancel();
        });
    }
    return t;
}

CancelToken::~CancelToken() {
    if (auto p = parent_.lock()) p->removeOnCancel(parentWaker_);
}

void CancelToken::cancel() {
    std::map<std::uint64_t, std::function<void()>> wakers;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        wakers.swap(wakers_);
    }
    // Run outside mutex_: a waker locks its waiter's mutex, while a waiter holding that mutex asks
    // cancelled(), which locks this one. Holding both here could deadlock.
    for (auto& [id, w] : wakers) w();
}

bool CancelToken::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::uint64_t CancelToken::onCancel(std::function<void()> wake) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            const std::uint64_t id = nextId_++;
            wakers_.emplace(id, std::move(wake));
            return id;
        }
    }
    wake();
    // Ids start at 1, so 0 means nothing was registered and removeOnCancel ignores it.
    return 0;
}

// A waker that cancel() has already taken out of the map can still run after this returns.
void CancelToken::removeOnCancel(std::uint64_t id) {
    if (id == 0) return;
    std::lock_guard lock(mutex_);
    wakers_.erase(id);
}

std::shared_ptr<CancelToken> currentToken() { return tlsToken; }

bool cancellationPending() { return tlsShield == 0 && tlsToken && tlsToken->cancelled(); }

void checkCancelled() {
    if (cancellationPending()) throw Cancelled();
}

TokenScope::TokenScope(std::shared_ptr<CancelToken> token) : previous_(tlsToken), previousShield_(tlsShield) {
    tlsToken = std::move(token);
    // The new token starts unshielded even inside a NonCancellable section; the destructor
    // restores the outer depth.
    tlsShield = 0;
}

TokenScope::~TokenScope() {
    tlsToken = std::move(previous_);
    tlsShield = previousShield_;
}

NonCancellable::NonCancellable() { ++tlsShield; }
NonCancellable::~NonCancellable() { --tlsShield; }

namespace {

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
};

// Blocks under `s->mutex` until `done()` holds, calling `block(lock)` between
// checks. The current task's cancellation wakes it and throws Cancelled. `s`
// is shared with the waker, which may run late.
template <class S, class Done, class Block>
void waitCancellable(const std::shared_ptr<S>& s, Done done, Block block) {
    auto token = tlsToken;
    const std::uint64_t id = token ? token->onCancel([s] {
        { std::lock_guard lock(s->mutex); }
        // Passing through the mutex first means the waiter is either blocked already or has yet to
        // check, so the wake can't fall between its check and its wait.
        s->cv.notify_all();
    })
                                   : 0;
    bool cancelled = false;
    {
        std::unique_lock lock(s->mutex);
        while (!done()) {
            // Checked after done(), so a condition that already holds wins over a cancellation.
            if (cancellationPending()) {
                cancelled = true;
                break;
            }
            block(lock);
        }
    }
    if (token) token->removeOnCancel(id);
    if (cancelled) throw Cancelled();
}

}  // namespace

void waitUntil(const std::function<bool()>& ready, const std::function<void(std::function<void()>)>& arm) {
    auto w = std::make_shared<Waiter>();
    arm([w] {
        { std::lock_guard lock(w->mutex); }
        w->cv.notify_all();
    });
    waitCancellable(w, ready, [&](std::unique_lock<std::mutex>& lock) {
        w->cv.wait(lock);
    });
}

std::string messageOf(std::exception_ptr error, const std::string& fallback) {
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const char* w = e.what();
        // A null or empty message falls through to the fallback.
        if (w && *w) return w;
    } catch (...) {
    }
    return fallback;
}

void sleepUntilCancelled(SyncClock& clock, std::shared_ptr<CancelToken> until, std::int64_t ms) {
    try {
        // Replaces the caller's token, so the caller's own cancellation ends the sleep only if
        // `until` descends from it, as the timer in beforeSignOut does.
        TokenScope scope(std::move(until));
        clock.sleepFor(ms);
    } catch (const Cancelled&) {
    }
}

// ---- clock ----------------------------------------------------------------

namespace {

class SteadySyncClock final : public SyncClock {
public:
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepFor(std::int64_t ms) override {
        checkCancelled();
        if (ms <= 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        auto w = std::make_shared<Waiter>();
        waitCancellable(
            w, [&] { return std::chrono::steady_clock::now() >= deadline; },
            [&](std::unique_lock<std::mutex>& lock) {
                w->cv.wait_until(lock, deadline);
            });
        // The wait returns normally when the deadline has passed, even if a cancellation came too;
        // this check still throws then.
        checkCancelled();
    }
};

}  // namespace

std::shared_ptr<SyncClock> SyncClock::steady() {
    // Never destroyed, so task threads still running during static destruction can use the clock.
    static const auto& clock = *new std::shared_ptr<SteadySyncClock>(std::make_shared<SteadySyncClock>());
    return clock;
}

// ---- mutex ----------------------------------------------------------------

void TaskMutex::lock() {
    auto st = state_;
    waitCancellable(
        st,
        [&] {
            // Test and take are one step under the state mutex: of two woken waiters, the first
            // sets held and the second waits again. A waiter that leaves by cancellation has taken
            // nothing.
            if (st->held) return false;
            st->held = true;
            return true;
        },
        [&](std::unique_lock<std::mutex>& lock) {
            st->cv.wait(lock);
        });
}

void TaskMutex::unlock() {
    {
        std::lock_guard lock(state_->mutex);
        state_->held = false;
    }
    state_->cv.notify_all();
}

bool TaskMutex::isLocked() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

// ---- jobs -----------------------------------------------------------------

void Job::cancel() { token_->cancel(); }

void Job::join() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
}

bool Job::active() const {
    std::lock_guard lock(mutex_);
    return !finished_;
}

void Job::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

JobScope::JobScope() : token_(CancelToken::make()), count_(std::make_shared<Count>()) {}

// Must not run on one of the scope's own tasks, since the count would never reach 0.
JobScope::~JobScope() {
    cancel();
    joinAll();
}

std::shared_ptr<Job> JobScope::launch(std::function<void()> body) {
    auto job = std::shared_ptr<Job>(new Job(CancelToken::make(token_)));
    // The job comes back already finished, so join() returns at once; dropping the unrun body lets
    // runForCaller answer its caller.
    if (token_->cancelled()) {
        job->finish();
        return job;
    }
    {
        // Counted before the thread starts, so a joinAll right after launch already waits for it.
        std::lock_guard lock(count_->mutex);
        ++count_->running;
    }
    std::thread([job, count = count_, body = std::move(body)]() mutable {
        {
            TokenScope scope(job->token());
            // The scope or job may have been cancelled before the thread got going; the body is
            // then skipped.
            if (!job->token()->cancelled()) {
                try {
                    body();
                } catch (...) {
                    // Dropped: a failing task ends alone.
                }
            }
            // Releases the captures before finish(), so their destructors have run by the time a
            // join returns.
            body = nullptr;
        }
        // Finished before the count drops, so once joinAll returns no job is still active. The
        // thread holds the count itself, not the scope, which may be gone by then.
        job->finish();
        std::lock_guard lock(count->mutex);
        if (--count->running == 0) count->idle.notify_all();
    }).detach();
    return job;
}

void JobScope::cancel() { token_->cancel(); }

bool JobScope::cancelled() const { return token_->cancelled(); }

void JobScope::joinAll() {
    std::unique_lock lock(count_->mutex);
    count_->idle.wait(lock, [&] { return count_->running == 0; });
}

}  // namespace palomir::trainer::data::sync
