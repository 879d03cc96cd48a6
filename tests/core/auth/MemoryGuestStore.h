/*
 * Keeps one optional credential string in memory behind a mutex and answers each call with a
 * future that is already ready.
 */
#pragma once
// The guest credentials kept in memory, for tests of the guest-account manager.
#include <mutex>
#include <optional>
#include <string>

#include "core/data/auth/GuestAccountManager.h"

namespace palomir::trainer::auth_testing {

class MemoryGuestStore final : public data::auth::GuestCredentialStore {
public:
    async::Future<void> clear() override {
        std::lock_guard lock(mutex);
        value.reset();
        return async::readyFuture();
    }
    async::Future<std::optional<std::string>> read() override {
        std::lock_guard lock(mutex);
        return async::readyFuture(value);
    }
    async::Future<void> write(std::string text) override {
        std::lock_guard lock(mutex);
        // With dropWrites set, the old value stays while the caller still gets a ready future, so
        // a lost write looks like a successful one.
        if (!dropWrites) value = std::move(text);
        return async::readyFuture();
    }
    std::mutex mutex;
    std::optional<std::string> value;
    bool dropWrites = false;
};

}  // namespace palomir::trainer::auth_testing
