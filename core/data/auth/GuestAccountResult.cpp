/*
 * Turns the purpose and the outcome of guest-account requests into text and tells which outcomes
 * leave the user signed in.
 */
#include "core/data/auth/GuestAccountResult.h"

namespace palomir::trainer::data::auth {

std::string wireValue(AnlageZweck z) {
    switch (z) {
        case AnlageZweck::COMMUNITY: return "community";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new purpose is not handled.
    return "community";
}
std::string toString(AnlageZweck z) {
    switch (z) {
        case AnlageZweck::COMMUNITY: return "COMMUNITY";
    }
    return "COMMUNITY";
}

bool isSignedIn(const GuestAccountResult& r) {
    return std::holds_alternative<guest::AlreadySignedIn>(r) || std::holds_alternative<guest::ResumedGuest>(r) ||
           std::holds_alternative<guest::CreatedGuest>(r);
}

std::string toString(const GuestAccountResult& r) { return textform::of(r); }

}  // namespace palomir::trainer::data::auth
