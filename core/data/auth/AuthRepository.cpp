#include "core/data/auth/AuthRepository.h"

namespace palomir::trainer::data::auth {

SupabaseAuthRepository::SupabaseAuthRepository(std::shared_ptr<SupabaseClient> client) : client_(std::move(client)) {
    sessionSub_ = client_->sessionStatus().subscribe([this](const SessionStatus& s) { follow(s); });
}

SupabaseAuthRepository::~SupabaseAuthRepository() { sessionSub_.cancel(); }

void SupabaseAuthRepository::follow(SessionStatus status) {
    // A stored session whose refresh failed still names its user.
    auto user = client_->currentUser();
    if ((status == SessionStatus::Authenticated || status == SessionStatus::RefreshFailed) && user) {
        domain::UserProfile profile;
        profile.id = user->id;
        profile.email = user->email;
        state_.set(domain::Authenticated{profile});
    } else if (status != SessionStatus::Initializing) {
        state_.set(domain::Unauthenticated{});
    }
}

async::Future<std::optional<domain::UserProfile>> SupabaseAuthRepository::currentProfile() {
    auto s = state_.value();
    if (auto* a = std::get_if<domain::Authenticated>(&s)) return async::readyFuture(std::optional(a->profile));
    return async::readyFuture(std::optional<domain::UserProfile>{});
}

void SupabaseAuthRepository::setSignOutListener(std::shared_ptr<SignOutListener> listener) {
    std::lock_guard lock(listenerMutex_);
    signOutListener_ = std::move(listener);
}
std::shared_ptr<SignOutListener> SupabaseAuthRepository::signOutListener() const {
    std::lock_guard lock(listenerMutex_);
    return signOutListener_;
}
void SupabaseAuthRepository::setAccountDeletedListener(AccountDeletedListener listener) {
    std::lock_guard lock(listenerMutex_);
    accountDeletedListener_ = std::move(listener);
}
SupabaseAuthRepository::AccountDeletedListener SupabaseAuthRepository::accountDeletedListener() const {
    std::lock_guard lock(listenerMutex_);
    return accountDeletedListener_;
}

}  // namespace palomir::trainer::data::auth
