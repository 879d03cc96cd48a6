/*
 * Puts the guest-account steps behind futures: the three account operations queue on one FIFO
 * mutex and run on the pool, while the actual work is done by the GuestAccountService built here.
 * The store calls hasStoredGuest(), forgetStoredGuest() and anschliessen() bypass both lock and
 * pool and block their caller.
 */
#include "core/data/auth/GuestAccountManager.h"

#include "core/data/auth/GuestAccountService.h"
#include "core/data/auth/SessionWait.h"

namespace palomir::trainer::data::auth {

GuestAccountManager::GuestAccountManager(std::shared_ptr<SupabaseClient> client,
                                         std::shared_ptr<GuestCredentialStore> store, OwnerQuery ownerQuery,
                                         std::vector<std::chrono::milliseconds> retryDelays, async::WorkerPool& pool)
    : client_(std::move(client)), store_(std::move(store)), ownerQuery_(std::move(ownerQuery)),
      retryDelays_(std::move(retryDelays)), pool_(pool) {
    // The service asks the owner through this manager, so a subclass that
    // replaces the query is honoured.
    service_ = std::make_shared<GuestAccountService>(
        client_, store_, [this]() { return ownerQuery_ ? ownerQuery_() : async::readyFuture(std::optional<std::string>{}); },
        retryDelays_);
}

// Locking keeps two callers from each finding no stored guest and creating an account twice: the
// second one starts after the first has finished and finds its result.
async::Future<GuestAccountResult> GuestAccountManager::ensureAccountFor(AnlageZweck zweck) {
    return mutex_.withLock(pool_, [s = service_, zweck] { return s->kontoBereitstellen(zweck); });
}

async::Future<GuestAccountResult> GuestAccountManager::resumeStoredGuest() {
    return mutex_.withLock(pool_, [s = service_] { return s->resumeStoredGuestNow(); });
}

async::Future<SecureGuestResult> GuestAccountManager::secureGuestAccount(std::string email, std::string password) {
    return mutex_.withLock(pool_, [s = service_, email = std::move(email), password = std::move(password)] {
        return s->secureGuestAccountNow(email, password);
    });
}

bool GuestAccountManager::hasStoredGuest() { return service_->hasStoredGuest(); }

void GuestAccountManager::forgetStoredGuest() { service_->forgetStoredGuest(); }

void GuestAccountManager::anschliessen(const std::string& userId, const std::optional<std::string>& email) {
    service_->anschliessen(userId, email);
}

// Each value is posted on its own and does not take the mutex, so it can be looked at while an
// account operation is running.
async::Subscription GuestAccountManager::beobachte(const async::StateValue<domain::AuthState>& state) {
    // Store reads block, so each value is looked at on the pool.
    auto look = [s = service_, &pool = pool_](const domain::AuthState& v) { pool.post([s, v] { s->beobachteWert(v); }); };
    // The value already present is looked at once by hand; the subscription then covers the later
    // ones.
    look(state.value());
    return state.subscribe(look);
}

}  // namespace palomir::trainer::data::auth
