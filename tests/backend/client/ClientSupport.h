#pragma once
// Backend clients of the core pointed at the local stand-in.
#include <mutex>
#include <optional>
#include <string>

#include "core/data/auth/BackendErrors.h"
#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/SessionWait.h"
#include "core/data/auth/SupabaseBackendClient.h"
#include "tests/backend/support/BackendInstance.h"
#include "tests/core/auth/MemoryGuestStore.h"

namespace palomir::trainer::data::auth::testing {

using auth_testing::MemoryGuestStore;

// A client of the gateway at `url` that has finished loading its stored session.
inline std::shared_ptr<SupabaseBackendClient> clientAt(const std::string& url, std::shared_ptr<SessionStore> store = nullptr,
                                                       BackendClientOptions o = {}) {
    auto& b = brevanto::testing::BackendInstance::shared();
    o.store = store ? store : std::make_shared<MemorySessionStore>();
    auto c = std::make_shared<SupabaseBackendClient>(SupabaseConfig{url, b.anonKey}, o);
    sitzungGeladenNow(*c, 5000);
    return c;
}

inline std::shared_ptr<SupabaseBackendClient> client(std::shared_ptr<SessionStore> store = nullptr) {
    return clientAt(brevanto::testing::BackendInstance::shared().url, std::move(store));
}

inline std::string freshEmail() { return "pilot-" + brevanto::testing::uniqueSuffix() + "@example.org"; }

inline GuestAccountManager::OwnerQuery noOwner() {
    return [] { return async::readyFuture(std::optional<std::string>{}); };
}

// Short waits between the sign-in attempts after securing.
inline std::vector<std::chrono::milliseconds> quickRetries() {
    return {std::chrono::milliseconds(10), std::chrono::milliseconds(20), std::chrono::milliseconds(40)};
}

// Whether an account operation succeeded, and else its message.
template <class T>
bool ok(const domain::AuthResult<T>& r) {
    return std::holds_alternative<domain::Success<T>>(r);
}
template <class T>
std::string why(const domain::AuthResult<T>& r) {
    return ok(r) ? std::string("success") : std::get<domain::Failure>(r).message;
}

// The status and code of the auth error behind a failure, or {0, ""}.
inline std::pair<int, std::string> authErrorOf(const domain::Failure& f) {
    try {
        if (f.cause) std::rethrow_exception(f.cause);
    } catch (const AuthApiError& e) {
        return {e.status(), e.code()};
    } catch (...) {
    }
    return {0, ""};
}

}  // namespace palomir::trainer::data::auth::testing
