/*
 * Gives the result variants their text form and decides from the reason string whether a guest
 * failure is a passing one.
 */
#include "core/data/auth/SecureGuestResult.h"

#include <set>

namespace palomir::trainer::data::auth {

std::string toString(const SecureGuestResult& r) {
    return std::visit([](const auto& c) { return c.toString(); }, r);
}

bool isTransient(const guest::Failed& failed) {
    // Allocated once and never destroyed, so calls during program exit still find it.
    static const auto& TRANSIENT_REASONS = *new std::set<std::string>{"network", "session_loading", "session_refresh_failed",
                                                            "credential_store_unavailable"};
    if (TRANSIENT_REASONS.count(failed.reason)) return true;
    // A prefix test: "create_http_503" is transient, "create_http_429" is not.
    return failed.reason.rfind("create_http_5", 0) == 0;
}

bool isTransient(const GuestAccountResult& r) {
    auto* f = std::get_if<guest::Failed>(&r);
    return f && isTransient(*f);
}

}  // namespace palomir::trainer::data::auth
