#pragma once
// The one object through which the core reaches the backend: its session
// (auth part) and its REST interface to tables and remote procedures.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/data/auth/SupabaseConfig.h"
#include "core/util/Json.h"
#include "core/util/TextForm.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"

namespace palomir::trainer::data::auth {

enum class SessionStatus {
    NotAuthenticated,
    Initializing,   // the stored session is still loading
    Authenticated,
    RefreshFailed,  // a session is stored but its refresh failed
    // The same values under the account layer's own names.
    Loading = Initializing,
    Active = Authenticated,
    NoSession = NotAuthenticated,
};
using BackendSessionStatus = SessionStatus;
std::string toString(SessionStatus s);

// The signed-in user of the backend session.
struct SessionUser {
    std::string id;
    std::optional<std::string> email;

    bool operator==(const SessionUser&) const = default;
    std::string toString() const { return textform::Fields("SessionUser").add("id", id).add("email", email).str(); }
};

// A transport failure or an error response of the backend.
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SupabaseClient {
public:
    // PostgREST query parameters, e.g. {"select", "*"}, {"key", "in.(a,b)"}.
    using QueryParams = std::vector<std::pair<std::string, std::string>>;

    virtual ~SupabaseClient() = default;

    virtual const SupabaseConfig& config() const = 0;
    // Observable; never waits.
    virtual const async::StateValue<SessionStatus>& sessionStatus() const = 0;
    virtual std::optional<SessionUser> currentUser() const = 0;

    // POST rest/v1/rpc/<name> with the named parameters, under the current
    // session. Completes with the parsed body; fails with BackendError.
    virtual async::Future<Json> rpc(std::string name, Json params) = 0;
    // GET rest/v1/<table> with the query parameters; the parsed body.
    virtual async::Future<Json> select(std::string table, QueryParams query) = 0;
};

// Builds the networked client for `config` with the default options (the app
// sets its secret store there before building the facade). Throws
// std::invalid_argument for an address that holds a service path.
std::shared_ptr<SupabaseClient> buildSupabaseClient(const SupabaseConfig& config);

struct BackendClientOptions;
void setDefaultBackendClientOptions(BackendClientOptions options);
BackendClientOptions defaultBackendClientOptions();

}  // namespace palomir::trainer::data::auth
