#pragma once
// The networked backend client: an HTTP client for the authentication and
// REST services with a persisted, automatically refreshed session.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "core/data/auth/AuthClient.h"
#include "core/data/auth/SessionStore.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/util/Clock.h"

namespace palomir::trainer::data::auth {

struct BackendClientOptions {
    std::shared_ptr<http::HttpClient> http;   // default: libcurl
    std::shared_ptr<SessionStore> store;       // default: memory for the run
    std::shared_ptr<Clock> clock;              // default: system clock
    std::chrono::milliseconds requestTimeout{10000};
    // Wait before trying a failed refresh again.
    std::chrono::milliseconds refreshRetryDelay{10000};
    // Renew this long before expiry (at most half the token's lifetime).
    std::chrono::seconds refreshMargin{30};
    // Opens the identity-linking address in the browser; none: linking fails.
    // It may throw to refuse the address.
    std::function<void(const std::string&)> openLink;
};

class SupabaseBackendClient final : public SupabaseClient, public AuthClient {
public:
    // Throws std::invalid_argument for an address holding a service path.
    SupabaseBackendClient(SupabaseConfig config, BackendClientOptions options = {});
    ~SupabaseBackendClient() override;

    const SupabaseConfig& config() const override { return config_; }
    const async::StateValue<SessionStatus>& sessionStatus() const override { return status_; }
    std::optional<SessionUser> currentUser() const override;
    async::Future<Json> rpc(std::string name, Json params) override;
    async::Future<Json> select(std::string table, QueryParams query) override;

    std::string httpBase() const override { return base_; }
    const std::string& publicKey() const override { return config_.anonKey; }
    http::HttpClient& http() override { return *http_; }
    std::optional<ClientSession> currentSession() const override;
    std::optional<std::string> currentAccessToken() const override;
    std::optional<Json> currentUserRecord() const override;

    std::optional<Json> signUp(const std::string& email, const std::string& password,
                               const std::optional<Json>& data) override;
    void signInWithPassword(const std::string& email, const std::string& password) override;
    void refreshSession() override;
    void resetPasswordForEmail(const std::string& email) override;
    void importTokens(const std::string& accessToken, const std::string& refreshToken) override;
    void importSession(const ClientSession& session) override;
    void updateUser(const std::string& email, const std::string& password) override;
    void linkIdentity(const std::string& provider) override;
    void unlinkIdentity(const std::string& identityId) override;
    void signOut() override;
    void clearLocalSession() override;

    // Blocking REST calls (the futures above run these on the pool).
    Json rpcNow(const std::string& name, const Json& params);
    Json selectNow(const std::string& table, const QueryParams& query);

private:
    enum class Auth { Session, PublicKey };
    http::HttpResponse send(const std::string& method, const std::string& pathAndQuery, const std::string& body,
                            Auth auth, const std::optional<std::string>& bearer = std::nullopt);
    // Throws the auth error family for status >= 400.
    Json authCall(const std::string& method, const std::string& pathAndQuery, const std::optional<Json>& body,
                  const std::optional<std::string>& bearer = std::nullopt);
    [[noreturn]] void raiseAuthError(const http::HttpResponse& r);
    Json restCall(const std::string& method, const std::string& pathAndQuery, const std::string& body);
    Json pkceChallenge();
    void adopt(ClientSession session);
    void dropSession(bool removeStored);
    std::int64_t nowSeconds() const;
    void run();

    SupabaseConfig config_;
    BackendClientOptions options_;
    std::string base_;
    std::shared_ptr<http::HttpClient> http_;
    std::shared_ptr<SessionStore> store_;
    std::shared_ptr<Clock> clock_;
    async::StateValue<SessionStatus> status_{SessionStatus::Initializing};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<ClientSession> session_;
    std::uint64_t generation_ = 0;  // bumped on every session change
    bool stopping_ = false;
    // Shared with the requests handed to the worker pool: one still queued
    // when the client goes must not reach it.
    struct Liveness {
        std::shared_mutex mutex;
        bool alive = true;
    };
    std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
    std::mutex refreshMutex_;       // one refresh at a time
    std::thread worker_;
};

// Builds the base address from the configured url: the scheme is http only
// when the url began with "http://". Throws std::invalid_argument.
std::string backendBaseAddress(const std::string& url);

}  // namespace palomir::trainer::data::auth
