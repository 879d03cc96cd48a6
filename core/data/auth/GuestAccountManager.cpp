#include "core/data/auth/GuestAccountManager.h"

#include "core/data/auth/SessionWait.h"

namespace palomir::trainer::data::auth {

GuestAccountManager::GuestAccountManager(std::shared_ptr<SupabaseClient> client,
                                         std::shared_ptr<GuestCredentialStore> store, OwnerQuery ownerQuery,
                                         std::vector<std::chrono::milliseconds> retryDelays, async::WorkerPool& pool)
    : client_(std::move(client)), store_(std::move(store)), ownerQuery_(std::move(ownerQuery)),
      retryDelays_(std::move(retryDelays)), pool_(pool) {}

async::Future<GuestAccountResult> GuestAccountManager::ensureAccountFor(AnlageZweck) {
    return mutex_.withLock(pool_, [this]() -> GuestAccountResult {
        switch (sitzungGeladenNow(*client_, 5000)) {
            case SessionStatus::Authenticated: return guest::AlreadySignedIn{};
            case SessionStatus::Initializing: return guest::Failed{"session_loading"};
            case SessionStatus::RefreshFailed: return guest::Failed{"session_refresh_failed"};
            case SessionStatus::NotAuthenticated: break;
        }
        // Creating or resuming a guest needs the networked client.
        return guest::Failed{"guest_accounts_unavailable"};
    });
}

void GuestAccountManager::anschliessen(const std::string&, const std::optional<std::string>&) {
    // This form never stores a guest, so there is nothing to forget.
}

async::Subscription GuestAccountManager::beobachte(const async::StateValue<domain::AuthState>&) {
    return async::Subscription([] {});
}

}  // namespace palomir::trainer::data::auth
