#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/data/auth/SignOutListener.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/domain/Account.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"
#include "core/util/async/Subscription.h"

namespace palomir::trainer::data::auth {

// The account state of this installation.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    // Starts Unauthenticated; never waits.
    virtual const async::StateValue<domain::AuthState>& state() const = 0;
    // The signed-in profile, or none.
    virtual async::Future<std::optional<domain::UserProfile>> currentProfile() = 0;
};

// The account repository over the backend client: its state follows the
// client's session.
class SupabaseAuthRepository : public AuthRepository {
public:
    using AccountDeletedListener = std::function<void(const std::string& userId, const std::optional<std::string>& email)>;

    explicit SupabaseAuthRepository(std::shared_ptr<SupabaseClient> client);
    ~SupabaseAuthRepository() override;

    const async::StateValue<domain::AuthState>& state() const override { return state_; }
    async::Future<std::optional<domain::UserProfile>> currentProfile() override;

    // Called before a sign-out and before deleting the account.
    void setSignOutListener(std::shared_ptr<SignOutListener> listener);
    std::shared_ptr<SignOutListener> signOutListener() const;
    // Called after the backend deleted the account.
    void setAccountDeletedListener(AccountDeletedListener listener);
    AccountDeletedListener accountDeletedListener() const;

    const std::shared_ptr<SupabaseClient>& client() const { return client_; }

private:
    void follow(SessionStatus status);

    std::shared_ptr<SupabaseClient> client_;
    async::StateValue<domain::AuthState> state_{domain::Unauthenticated{}};
    mutable std::mutex listenerMutex_;
    std::shared_ptr<SignOutListener> signOutListener_;
    AccountDeletedListener accountDeletedListener_;
    async::Subscription sessionSub_;
};

}  // namespace palomir::trainer::data::auth
