#include "core/data/auth/SupabaseClient.h"

namespace palomir::trainer::data::auth {

std::string toString(SessionStatus s) {
    switch (s) {
        case SessionStatus::NotAuthenticated: return "NotAuthenticated";
        case SessionStatus::Initializing: return "Initializing";
        case SessionStatus::Authenticated: return "Authenticated";
        case SessionStatus::RefreshFailed: return "RefreshFailed";
    }
    return "NotAuthenticated";
}

namespace {

// Stands in for the networked client: no session, every request refused.
class UnconnectedSupabaseClient final : public SupabaseClient {
public:
    explicit UnconnectedSupabaseClient(SupabaseConfig config)
        : config_(std::move(config)), status_(SessionStatus::NotAuthenticated) {}

    const SupabaseConfig& config() const override { return config_; }
    const async::StateValue<SessionStatus>& sessionStatus() const override { return status_; }
    std::optional<SessionUser> currentUser() const override { return std::nullopt; }

    async::Future<Json> rpc(std::string name, Json) override { return refused("rpc/" + name); }
    async::Future<Json> select(std::string table, QueryParams) override { return refused(table); }

private:
    static async::Future<Json> refused(const std::string& path) {
        async::Promise<Json> p;
        p.setError(std::make_exception_ptr(BackendError("backend not reachable: rest/v1/" + path)));
        return p.future();
    }

    SupabaseConfig config_;
    async::StateValue<SessionStatus> status_;
};

}  // namespace

std::shared_ptr<SupabaseClient> buildSupabaseClient(const SupabaseConfig& config) {
    return std::make_shared<UnconnectedSupabaseClient>(config);
}

}  // namespace palomir::trainer::data::auth
