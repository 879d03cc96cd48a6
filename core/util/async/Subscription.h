/*
 * Owns one cancel callback and runs it at most once: through cancel(), on destruction, or when
 * another subscription is assigned over it. Moving hands the callback on and leaves the source
 * inactive.
 */
#pragma once
#include <functional>
#include <utility>

namespace palomir::trainer::async {

// Ends a subscription when cancelled or destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            cancel();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        // Emptied before the call, so a callback that reaches this object again finds nothing left
        // to run.
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace palomir::trainer::async
