#pragma once
// The account operations of the repository over the networked client. Each
// ends in an AuthResult and never raises; the repository runs them on the pool.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/data/auth/SignOutListener.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/domain/Account.h"
#include "core/util/Json.h"

namespace palomir::trainer::data::auth {

// Maps a service user record onto a profile.
domain::UserProfile toProfile(const Json& user);
domain::AuthProvider providerOf(const Json& user);
// The sign-in state for a session status; none means unchanged.
std::optional<domain::AuthState> stateFor(SessionStatus status, const std::optional<Json>& user);

class AccountOperations {
public:
    using DeletedListener = std::function<void(const std::string&, const std::optional<std::string>&)>;

    explicit AccountOperations(std::shared_ptr<SupabaseClient> client);

    domain::AuthResult<domain::SignUpOutcome> signUpEmail(const std::string& email, const std::string& password,
                                                          const std::optional<std::string>& displayName);
    domain::AuthResult<domain::UserProfile> signInEmail(const std::string& email, const std::string& password);
    domain::AuthResult<std::monostate> sendPasswordReset(const std::string& email);
    domain::AuthResult<std::monostate> signOut(const std::shared_ptr<SignOutListener>& listener);
    domain::AuthResult<std::monostate> deleteAccount(const std::shared_ptr<SignOutListener>& listener,
                                                     const DeletedListener& deleted);
    std::optional<domain::UserProfile> currentProfile() const;
    std::optional<std::string> currentAccessToken() const;

    // Browser sign-in: the address carries a fresh `state`, which the
    // callback must bring back.
    domain::AuthResult<std::string> startOAuth(domain::AuthProvider provider, const std::string& redirectUrl);
    domain::AuthResult<domain::UserProfile> completeOAuth(const std::string& callbackUrl);
    std::vector<domain::LinkedIdentity> linkedIdentities() const;
    domain::AuthResult<std::monostate> linkOAuthIdentity(domain::AuthProvider provider);
    domain::AuthResult<std::monostate> addEmailIdentity(const std::string& email, const std::string& password);
    domain::AuthResult<std::monostate> unlinkIdentity(const std::string& identityId);

private:
    class AuthClient* auth() const;
    std::shared_ptr<SupabaseClient> client_;
    mutable std::mutex mutex_;
    std::vector<std::string> pendingStates_;
};

}  // namespace palomir::trainer::data::auth
