#pragma once
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace palomir::trainer::async {

// The result of an asynchronous operation: a value or the failure it ended with.
template <class T>
class Outcome {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    static Outcome success(Stored v) { Outcome o; o.value_.emplace(std::move(v)); return o; }
    static Outcome failure(std::exception_ptr e) { Outcome o; o.error_ = std::move(e); return o; }

    bool ok() const { return !error_; }
    std::exception_ptr error() const { return error_; }
    // The value, or the failure rethrown.
    decltype(auto) value() const {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*value_);
    }

private:
    std::optional<Stored> value_;
    std::exception_ptr error_;
};

template <class T> class Promise;

// Our future: `get()` blocks until the result is there (tests, benchmarks);
// `onComplete` runs a callback on the completing thread, or at once when done.
template <class T>
class Future {
public:
    using Callback = std::function<void(const Outcome<T>&)>;

    Future() = default;

    bool valid() const { return static_cast<bool>(state_); }
    bool ready() const {
        std::lock_guard lock(state_->mutex);
        return state_->outcome.has_value();
    }
    // Waits for the result; rethrows the operation's failure.
    std::conditional_t<std::is_void_v<T>, void, T> get() const {
        std::unique_lock lock(state_->mutex);
        state_->cv.wait(lock, [&] { return state_->outcome.has_value(); });
        if constexpr (std::is_void_v<T>) state_->outcome->value();
        else return state_->outcome->value();
    }
    Outcome<T> wait() const {
        std::unique_lock lock(state_->mutex);
        state_->cv.wait(lock, [&] { return state_->outcome.has_value(); });
        return *state_->outcome;
    }
    // Waits at most `limit`; returns whether the result is there.
    bool waitFor(std::chrono::milliseconds limit) const {
        std::unique_lock lock(state_->mutex);
        return state_->cv.wait_for(lock, limit, [&] { return state_->outcome.has_value(); });
    }
    void onComplete(Callback cb) const {
        std::unique_lock lock(state_->mutex);
        if (!state_->outcome) {
            state_->callbacks.push_back(std::move(cb));
            return;
        }
        // Set once and never changed after: handed over without a copy (a
        // seed catalogue is tens of megabytes).
        const auto state = state_;
        lock.unlock();
        cb(*state->outcome);
    }

private:
    friend class Promise<T>;
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Outcome<T>> outcome;
        std::vector<Callback> callbacks;
    };
    explicit Future(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<typename Future<T>::State>()) {}
    Future<T> future() const { return Future<T>(state_); }

    template <class U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
    void setValue(U v) { complete(Outcome<T>::success(std::move(v))); }
    template <class U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
    void setValue() { complete(Outcome<T>::success(std::monostate{})); }
    void setError(std::exception_ptr e) { complete(Outcome<T>::failure(std::move(e))); }

    // Completes with the result of `fn`, or with the failure it throws.
    template <class F>
    void fulfil(F&& fn) {
        try {
            if constexpr (std::is_void_v<T>) { fn(); setValue(); }
            else setValue(fn());
        } catch (...) {
            setError(std::current_exception());
        }
    }

private:
    void complete(Outcome<T> o) {
        std::vector<typename Future<T>::Callback> callbacks;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->outcome) return;
            state_->outcome = std::move(o);
            callbacks.swap(state_->callbacks);
        }
        const auto state = state_;
        state->cv.notify_all();
        for (auto& cb : callbacks) cb(*state->outcome);
    }
    std::shared_ptr<typename Future<T>::State> state_;
};

// A future that is already complete.
template <class T>
Future<T> readyFuture(T v) { Promise<T> p; p.setValue(std::move(v)); return p.future(); }
inline Future<void> readyFuture() { Promise<void> p; p.setValue(); return p.future(); }

}  // namespace palomir::trainer::async
