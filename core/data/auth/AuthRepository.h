/*
 * Declares the account state callers observe and the operations that change it, as a base class
 * with refusing defaults and an implementation over the backend client. The implementation takes
 * the client at construction, keeps state() in step with the client's session status and delegates
 * the operations to one AccountOperations object. Operation results arrive as futures, while the
 * listener setters and continueAsGuest() take effect directly. Listeners should be set before a
 * sign-out or deletion is started, since the operation uses those it finds at that moment.
 */
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/data/auth/AccountOperations.h"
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

    // Account operations; they never fail their future, failures are
    // AuthResult values. The defaults answer "Account operations unavailable".
    virtual async::Future<domain::AuthResult<std::monostate>> addEmailIdentity(std::string email, std::string password);
    virtual async::Future<domain::AuthResult<domain::UserProfile>> completeOAuth(std::string callbackUrl);
    // Does nothing by default; an implementation that has a guest state overrides it.
    virtual void continueAsGuest() {}
    // The default answers none, so a caller cannot tell missing account support from a missing
    // token.
    virtual async::Future<std::optional<std::string>> currentAccessToken();
    virtual async::Future<domain::AuthResult<std::monostate>> deleteAccount();
    virtual async::Future<domain::AuthResult<std::monostate>> linkOAuthIdentity(domain::AuthProvider provider);
    // The default answers an empty list, as this result has no room for a failure.
    virtual async::Future<std::vector<domain::LinkedIdentity>> linkedIdentities();
    virtual async::Future<void> restoreSession();
    virtual async::Future<domain::AuthResult<std::monostate>> sendPasswordReset(std::string email);
    virtual async::Future<domain::AuthResult<domain::UserProfile>> signInEmail(std::string email, std::string password);
    virtual async::Future<domain::AuthResult<std::monostate>> signOut();
    virtual async::Future<domain::AuthResult<domain::SignUpOutcome>> signUpEmail(std::string email, std::string password,
                                                                               std::optional<std::string> displayName);
    virtual async::Future<domain::AuthResult<std::string>> startOAuth(domain::AuthProvider provider,
                                                                      std::string redirectUrl);
    virtual async::Future<domain::AuthResult<std::monostate>> unlinkIdentity(std::string identityId);
};

// The account repository over the backend client: its state follows the
// client's session.
class SupabaseAuthRepository : public AuthRepository {
public:
    using AccountDeletedListener = std::function<void(const std::string& userId, const std::optional<std::string>& email)>;

    // Requires a client; its current session status has been applied once by the time the
    // constructor returns.
    explicit SupabaseAuthRepository(std::shared_ptr<SupabaseClient> client);
    ~SupabaseAuthRepository() override;

    // The reference stays valid only as long as this repository.
    const async::StateValue<domain::AuthState>& state() const override { return state_; }
    async::Future<std::optional<domain::UserProfile>> currentProfile() override;

    // Called before a sign-out and before deleting the account.
    void setSignOutListener(std::shared_ptr<SignOutListener> listener);
    // A copy taken under the lock; null until a listener is set.
    std::shared_ptr<SignOutListener> signOutListener() const;
    // Called after the backend deleted the account.
    void setAccountDeletedListener(AccountDeletedListener listener);
    // An empty function until a listener is set.
    AccountDeletedListener accountDeletedListener() const;

    const std::shared_ptr<SupabaseClient>& client() const { return client_; }

    async::Future<domain::AuthResult<std::monostate>> addEmailIdentity(std::string email, std::string password) override;
    async::Future<domain::AuthResult<domain::UserProfile>> completeOAuth(std::string callbackUrl) override;
    void continueAsGuest() override;
    async::Future<std::optional<std::string>> currentAccessToken() override;
    async::Future<domain::AuthResult<std::monostate>> deleteAccount() override;
    async::Future<domain::AuthResult<std::monostate>> linkOAuthIdentity(domain::AuthProvider provider) override;
    async::Future<std::vector<domain::LinkedIdentity>> linkedIdentities() override;
    async::Future<void> restoreSession() override;
    async::Future<domain::AuthResult<std::monostate>> sendPasswordReset(std::string email) override;
    async::Future<domain::AuthResult<domain::UserProfile>> signInEmail(std::string email, std::string password) override;
    async::Future<domain::AuthResult<std::monostate>> signOut() override;
    async::Future<domain::AuthResult<domain::SignUpOutcome>> signUpEmail(std::string email, std::string password,
                                                                       std::optional<std::string> displayName) override;
    async::Future<domain::AuthResult<std::string>> startOAuth(domain::AuthProvider provider,
                                                              std::string redirectUrl) override;
    async::Future<domain::AuthResult<std::monostate>> unlinkIdentity(std::string identityId) override;

private:
    // Recomputes state_ from the status and the client's user; runs in the constructor and on each
    // status change.
    void follow(SessionStatus status);

    // Declared before ops_, which is constructed from it.
    std::shared_ptr<SupabaseClient> client_;
    // Shared with queued tasks, so it can outlive the repository until the last of them is done.
    std::shared_ptr<AccountOperations> ops_;
    // Written by follow() and continueAsGuest(); whichever comes last wins.
    async::StateValue<domain::AuthState> state_{domain::Unauthenticated{}};
    // Guards the two listeners below and nothing else; mutable because the const getters lock it.
    mutable std::mutex listenerMutex_;
    std::shared_ptr<SignOutListener> signOutListener_;
    AccountDeletedListener accountDeletedListener_;
    // Its callback uses this object, so the destructor cancels it before members are destroyed.
    async::Subscription sessionSub_;
};

}  // namespace palomir::trainer::data::auth
