#pragma once
// The sync manager's own small task runtime. Its tasks wait a long time (for
// the network, back-off, the flush interval), so each runs on a thread of its
// own instead of holding a thread of the shared worker pool, whose jobs they
// wait for. A task can be cancelled: every wait below then ends at once by
// throwing `Cancelled`, except inside a `NonCancellable` section.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/util/async/Future.h"

namespace palomir::trainer::data::sync {

// A task was cancelled; never turned into a failure status.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Cancellation flag of one task; a child is cancelled with its parent.
class CancelToken {
public:
    static std::shared_ptr<CancelToken> make(const std::shared_ptr<CancelToken>& parent = nullptr);
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();
    bool cancelled() const;
    // Runs `wake` once on cancellation (at once when already cancelled).
    std::uint64_t onCancel(std::function<void()> wake);
    void removeOnCancel(std::uint64_t id);

private:
    CancelToken() = default;
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void()>> wakers_;
    std::weak_ptr<CancelToken> parent_;
    std::uint64_t parentWaker_ = 0;
};

// The token of the task running on this thread; none outside tasks.
std::shared_ptr<CancelToken> currentToken();
// True when the current task is cancelled and not inside a NonCancellable section.
bool cancellationPending();
// Throws Cancelled when cancellationPending().
void checkCancelled();

// Makes `token` the current one for the guard's lifetime.
class TokenScope {
public:
    explicit TokenScope(std::shared_ptr<CancelToken> token);
    ~TokenScope();
    TokenScope(const TokenScope&) = delete;
    TokenScope& operator=(const TokenScope&) = delete;

private:
    std::shared_ptr<CancelToken> previous_;
    int previousShield_;
};

// While alive, waits on this thread ignore cancellation: a started step is
// completed. The cancellation is seen at the next wait after it.
class NonCancellable {
public:
    NonCancellable();
    ~NonCancellable();
    NonCancellable(const NonCancellable&) = delete;
    NonCancellable& operator=(const NonCancellable&) = delete;
};

// Blocks until `ready()` holds; wakes on `arm`'s notifications and on
// cancellation. Throws Cancelled when cancelled first.
void waitUntil(const std::function<bool()>& ready, const std::function<void(std::function<void()>)>& arm);

// The value of `future`, waiting for it; rethrows its failure.
template <class T>
T await(const async::Future<T>& future) {
    waitUntil([&] { return future.ready(); },
              [&](std::function<void()> notify) {
                  future.onComplete([notify](const async::Outcome<T>&) { notify(); });
              });
    return future.get();
}

// Monotonic time and cancellable sleeping; tests put a virtual clock here.
class SyncClock {
public:
    virtual ~SyncClock() = default;
    virtual std::int64_t nowMs() const = 0;
    // Sleeps `ms` (at least 0); throws Cancelled when the task is cancelled first.
    virtual void sleepFor(std::int64_t ms) = 0;

    static std::shared_ptr<SyncClock> steady();
};

// A mutex whose waiters can be cancelled; not re-entrant.
class TaskMutex {
public:
    void lock();  // throws Cancelled
    void unlock();
    bool isLocked() const;

private:
    // Shared with the cancellation wakers, which may run after a waiter left.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool held = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class TaskLock {
public:
    explicit TaskLock(TaskMutex& m) : m_(m) { m_.lock(); }
    ~TaskLock() { m_.unlock(); }
    TaskLock(const TaskLock&) = delete;
    TaskLock& operator=(const TaskLock&) = delete;

private:
    TaskMutex& m_;
};

// One task: a thread running a body under its own token.
class Job {
public:
    void cancel();
    // Waits until the body has returned (or was skipped). Never from the job itself.
    void join();
    void cancelAndJoin() {
        cancel();
        join();
    }
    bool active() const;
    const std::shared_ptr<CancelToken>& token() const { return token_; }

private:
    friend class JobScope;
    explicit Job(std::shared_ptr<CancelToken> token) : token_(std::move(token)) {}
    void finish();

    std::shared_ptr<CancelToken> token_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

// A supervisor over tasks: a failing task is dropped without a trace and does
// not touch its siblings. Cancelling the scope cancels every task, and tasks
// launched afterwards never run.
class JobScope {
public:
    JobScope();
    ~JobScope();  // cancels and waits for every task
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

    std::shared_ptr<Job> launch(std::function<void()> body);
    void cancel();
    bool cancelled() const;
    // Waits until no task of the scope runs any more.
    void joinAll();

private:
    struct Count {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
    };
    std::shared_ptr<CancelToken> token_;
    std::shared_ptr<Count> count_;
};

// Runs a handler for the latest value offered, cancelling the run still in
// progress when a newer value arrives (on the calling task's thread).
template <class T>
class LatestRunner {
public:
    void offer(T value) {
        std::shared_ptr<CancelToken> running;
        {
            std::lock_guard lock(mutex_);
            pending_ = std::move(value);
            ++version_;
            running = runToken_;
        }
        if (running) running->cancel();
        wake();
    }
    // Ends the loop with `error` (a failed source).
    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            error_ = error;
            ++version_;
        }
        wake();
    }

    // Loops until the current task is cancelled (throws Cancelled) or the
    // handler fails with anything else (rethrown).
    template <class F>
    void run(F handle) {
        std::uint64_t seen = 0;
        for (;;) {
            waitUntil(
                [&] {
                    std::lock_guard lock(mutex_);
                    return version_ != seen;
                },
                [&](std::function<void()> notify) {
                    std::lock_guard lock(mutex_);
                    notifiers_.push_back(std::move(notify));
                });
            auto token = CancelToken::make(currentToken());
            std::optional<T> value;
            {
                std::lock_guard lock(mutex_);
                notifiers_.clear();
                if (error_) std::rethrow_exception(error_);
                seen = version_;
                value = pending_;
                runToken_ = token;
            }
            if (!value) continue;
            try {
                TokenScope scope(token);
                handle(*value);
            } catch (const Cancelled&) {
                // A newer value cut the run short; the task's own cancellation ends the loop.
                if (auto outer = currentToken(); outer && outer->cancelled()) throw;
            }
            std::lock_guard lock(mutex_);
            runToken_.reset();
        }
    }

private:
    void wake() {
        std::vector<std::function<void()>> n;
        {
            std::lock_guard lock(mutex_);
            n = notifiers_;
        }
        for (auto& f : n) f();
    }

    std::mutex mutex_;
    std::optional<T> pending_;
    std::exception_ptr error_;
    std::uint64_t version_ = 0;
    std::shared_ptr<CancelToken> runToken_;
    std::vector<std::function<void()>> notifiers_;
};

// The failure's own message, or `fallback` when it has none.
std::string messageOf(std::exception_ptr error, const std::string& fallback);

// Runs `f`: a cancellation passes on, any other failure is returned (null
// when `f` succeeded).
template <class F>
std::exception_ptr failureOf(F&& f) {
    try {
        f();
        return nullptr;
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
}

// Sleeps `ms` on `clock` or until `until` is cancelled, whichever is first.
void sleepUntilCancelled(SyncClock& clock, std::shared_ptr<CancelToken> until, std::int64_t ms);

// Runs `body` as a task of `scope` for a caller: the future gets its value or
// failure, or `stopped()` when the task never runs (the scope was cancelled).
template <class T, class Body, class Stopped>
async::Future<T> runForCaller(JobScope& scope, Body body, Stopped stopped) {
    // Completes the promise once: with the body's outcome, or when the task
    // is dropped unrun.
    struct Once {
        async::Promise<T> promise;
        std::function<void(async::Promise<T>&)> dropped;
        bool done = false;
        ~Once() {
            if (!done) dropped(promise);
        }
    };
    auto once = std::make_shared<Once>();
    once->dropped = [stopped = std::move(stopped)](async::Promise<T>& p) mutable {
        if constexpr (std::is_void_v<T>) {
            stopped();
            p.setValue();
        } else {
            p.setValue(stopped());
        }
    };
    auto future = once->promise.future();
    scope.launch([once, body = std::move(body)]() mutable {
        once->done = true;
        once->promise.fulfil(body);
    });
    return future;
}

}  // namespace palomir::trainer::data::sync
