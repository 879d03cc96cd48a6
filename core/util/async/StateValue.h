#pragma once
#include <functional>
#include <cstdint>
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
        {
            std::lock_guard lock(core_->mutex);
            if (*core_->value == next) return false;
            core_->value = std::make_shared<const T>(std::move(next));
            ++core_->version;
        }
        notify();
        return true;
    }

    // Replaces the value only when it still equals `expected`.
    bool compareAndSet(const T& expected, T next) {
        {
            std::lock_guard lock(core_->mutex);
            if (!(*core_->value == expected)) return false;
            if (*core_->value == next) return true;
            core_->value = std::make_shared<const T>(std::move(next));
            ++core_->version;
        }
        notify();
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

    // Tells `listener` the current value at once, then every change. A
    // listener that falls behind hears only the latest value, never an older
    // one after a newer, and never the same value twice.
    Subscription subscribe(Listener listener) const {
        auto entry = std::make_shared<Entry>();
        entry->listener = std::move(listener);
        int id;
        {
            std::lock_guard lock(core_->mutex);
            id = core_->nextId++;
            core_->listeners.emplace(id, entry);
        }
        core_->deliver({entry});
        std::weak_ptr<Core> weak = core_;
        return Subscription([weak, id] {
            if (auto core = weak.lock()) {
                std::lock_guard lock(core->mutex);
                core->listeners.erase(id);
            }
        });
    }

private:
    struct Entry {
        Listener listener;
        std::uint64_t seen = 0;  // version last delivered; guarded by Core::deliveryMutex
    };
    struct Core {
        explicit Core(T v) : value(std::make_shared<const T>(std::move(v))) {}
        mutable std::mutex mutex;
        std::shared_ptr<const T> value;
        std::uint64_t version = 1;
        std::map<int, std::shared_ptr<Entry>> listeners;
        int nextId = 0;
        // Deliveries run one at a time, always with the latest value.
        std::recursive_mutex deliveryMutex;

        void deliver(const std::vector<std::shared_ptr<Entry>>& entries) {
            std::lock_guard delivery(deliveryMutex);
            std::shared_ptr<const T> latest;
            std::uint64_t v;
            {
                std::lock_guard lock(mutex);
                latest = value;
                v = version;
            }
            for (auto& e : entries) {
                if (e->seen >= v) continue;
                e->seen = v;
                e->listener(*latest);
            }
        }
    };

    void notify() {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(core_->mutex);
            for (auto& [id, e] : core_->listeners) entries.push_back(e);
        }
        core_->deliver(entries);
    }

    std::shared_ptr<Core> core_;
};

}  // namespace palomir::trainer::async
