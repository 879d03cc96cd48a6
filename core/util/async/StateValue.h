#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/util/async/Subscription.h"

namespace palomir::trainer::async {

// An observable value: read it now, set it, subscribe to it. Subscribers hear
// of changed values only; setting an equal value wakes nobody.
template <class T>
class StateValue {
public:
    using Listener = std::function<void(const T&)>;

    explicit StateValue(T initial = T{}) : core_(std::make_shared<Core>(std::move(initial))) {}
    StateValue(const StateValue&) = delete;
    StateValue& operator=(const StateValue&) = delete;

    T value() const {
        std::lock_guard lock(core_->mutex);
        return *core_->value;
    }

    // Returns whether the value changed.
    bool set(T next) {
        std::shared_ptr<const T> published;
        {
            std::lock_guard lock(core_->mutex);
            if (*core_->value == next) return false;
            core_->value = std::make_shared<const T>(std::move(next));
            published = core_->value;
        }
        notify(*published);
        return true;
    }

    // Replaces the value only when it still equals `expected`.
    bool compareAndSet(const T& expected, T next) {
        std::shared_ptr<const T> published;
        {
            std::lock_guard lock(core_->mutex);
            if (!(*core_->value == expected)) return false;
            if (*core_->value == next) return true;
            core_->value = std::make_shared<const T>(std::move(next));
            published = core_->value;
        }
        notify(*published);
        return true;
    }

    // Compare-and-set loop: applies `fn` to the current value until no other
    // writer came in between. Returns the value published.
    template <class F>
    T update(F fn) {
        for (;;) {
            T current = value();
            T next = fn(current);
            if (compareAndSet(current, next)) return next;
        }
    }

    // Tells `listener` the current value at once, then every change.
    Subscription subscribe(Listener listener) const {
        auto shared = std::make_shared<Listener>(std::move(listener));
        T current;
        int id;
        {
            std::lock_guard lock(core_->mutex);
            id = core_->nextId++;
            core_->listeners.emplace(id, shared);
            current = *core_->value;
        }
        (*shared)(current);
        std::weak_ptr<Core> weak = core_;
        return Subscription([weak, id] {
            if (auto core = weak.lock()) {
                std::lock_guard lock(core->mutex);
                core->listeners.erase(id);
            }
        });
    }

private:
    struct Core {
        explicit Core(T v) : value(std::make_shared<const T>(std::move(v))) {}
        mutable std::mutex mutex;
        std::shared_ptr<const T> value;
        std::map<int, std::shared_ptr<Listener>> listeners;
        int nextId = 0;
    };

    void notify(const T& published) {
        std::vector<std::shared_ptr<Listener>> listeners;
        {
            std::lock_guard lock(core_->mutex);
            for (auto& [id, l] : core_->listeners) listeners.push_back(l);
        }
        for (auto& l : listeners) (*l)(published);
    }

    std::shared_ptr<Core> core_;
};

}  // namespace palomir::trainer::async
