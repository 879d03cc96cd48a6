/*
 * Builds the networked backend client from a configuration plus a process-wide set of default
 * options, and turns session states into text. The options sit in one object guarded by a mutex:
 * the setter replaces it, the getter copies it out. The builder takes such a copy on each call, so
 * options have to be set before the client is built to take part in it.
 */
#include "core/data/auth/SupabaseClient.h"

#include <mutex>

#include "core/data/auth/SupabaseBackendClient.h"

namespace palomir::trainer::data::auth {

std::string toString(SessionStatus s) {
    switch (s) {
        // Loading, Active and NoSession are aliases of these values and print under the names
        // here: Loading gives "Initializing".
        case SessionStatus::NotAuthenticated: return "NotAuthenticated";
        case SessionStatus::Initializing: return "Initializing";
        case SessionStatus::Authenticated: return "Authenticated";
        case SessionStatus::RefreshFailed: return "RefreshFailed";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "NotAuthenticated";
}

std::shared_ptr<SupabaseClient> buildSupabaseClient(const SupabaseConfig& config) {
    return std::make_shared<SupabaseBackendClient>(config, defaultBackendClientOptions());
}

namespace {
std::mutex optionsMutex;
BackendClientOptions& sharedOptions() {
    // Allocated on first use and never deleted, so the options outlive the destruction of other
    // static objects at exit.
    static auto& options = *new BackendClientOptions();
    return options;
}
}  // namespace

void setDefaultBackendClientOptions(BackendClientOptions options) {
    std::lock_guard lock(optionsMutex);
    sharedOptions() = std::move(options);
}

BackendClientOptions defaultBackendClientOptions() {
    std::lock_guard lock(optionsMutex);
    return sharedOptions();
}

}  // namespace palomir::trainer::data::auth
