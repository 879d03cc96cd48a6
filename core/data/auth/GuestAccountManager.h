#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/auth/GuestAccountResult.h"
#include "core/data/auth/SecureGuestResult.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/domain/Account.h"
#include "core/util/async/FifoMutex.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"
#include "core/util/async/Subscription.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::auth {

// The platform's secret store of the guest account's credentials.
class GuestCredentialStore {
public:
    virtual ~GuestCredentialStore() = default;
    virtual async::Future<void> clear() = 0;
    virtual async::Future<std::optional<std::string>> read() = 0;
    virtual async::Future<void> write(std::string text) = 0;
};

class GuestAccountService;

// Provides a server-made guest account when the student needs one: creates,
// stores, resumes and secures it. ensureAccountFor, resumeStoredGuest and
// secureGuestAccount run one at a time under one lock.
class GuestAccountManager {
public:
    // The user id owning local progress, or none.
    using OwnerQuery = std::function<async::Future<std::optional<std::string>>()>;

    GuestAccountManager(std::shared_ptr<SupabaseClient> client, std::shared_ptr<GuestCredentialStore> store,
                        OwnerQuery ownerQuery,
                        std::vector<std::chrono::milliseconds> retryDelays = {std::chrono::milliseconds(500),
                                                                              std::chrono::milliseconds(1000),
                                                                              std::chrono::milliseconds(2000)},
                        async::WorkerPool& pool = async::WorkerPool::shared());
    virtual ~GuestAccountManager() = default;

    virtual async::Future<GuestAccountResult> ensureAccountFor(AnlageZweck purpose);
    virtual async::Future<GuestAccountResult> resumeStoredGuest();
    virtual async::Future<SecureGuestResult> secureGuestAccount(std::string email, std::string password);
    // Reads the store on the calling thread.
    virtual bool hasStoredGuest();
    virtual void forgetStoredGuest();
    // Handler for a deleted account: forgets a stored guest of that account.
    virtual void anschliessen(const std::string& userId, const std::optional<std::string>& email);
    // Follows the sign-in state: a stored guest secured under a real address
    // is forgotten. Lives as long as the returned subscription.
    virtual async::Subscription beobachte(const async::StateValue<domain::AuthState>& state);

    const std::shared_ptr<GuestCredentialStore>& store() const { return store_; }
    const std::vector<std::chrono::milliseconds>& retryDelays() const { return retryDelays_; }

protected:
    std::shared_ptr<SupabaseClient> client_;
    std::shared_ptr<GuestCredentialStore> store_;
    OwnerQuery ownerQuery_;
    std::vector<std::chrono::milliseconds> retryDelays_;
    async::WorkerPool& pool_;
    async::FifoMutex mutex_;
    std::shared_ptr<GuestAccountService> service_;
};

}  // namespace palomir::trainer::data::auth
