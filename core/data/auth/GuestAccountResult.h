/*
 * Defines the closed set of outcomes of a guest-account request as a variant of small types, plus
 * the purpose sent when an account is created. Callers pick the case by type or ask isSignedIn();
 * only Failed carries data.
 */
#pragma once
#include <string>
#include <variant>

#include "core/util/TextForm.h"

namespace palomir::trainer::data::auth {

// Why a guest account is made; sent to the backend as its wire value.
enum class AnlageZweck { COMMUNITY };
std::string wireValue(AnlageZweck z);
std::string toString(AnlageZweck z);

namespace guest {
// Makes an empty case type: two values of it are equal, and its text is its own name, so
// RateLimited prints as "RateLimited".
#define BREVANTO_GUEST_CASE(Name)                                  \
    struct Name {                                                  \
        bool operator==(const Name&) const = default;              \
        std::string toString() const { return #Name; }             \
    };
BREVANTO_GUEST_CASE(AlreadySignedIn)
BREVANTO_GUEST_CASE(ResumedGuest)
BREVANTO_GUEST_CASE(CreatedGuest)
BREVANTO_GUEST_CASE(NoStoredGuest)
BREVANTO_GUEST_CASE(CredentialsRejected)
BREVANTO_GUEST_CASE(OtherAccountOnDevice)
BREVANTO_GUEST_CASE(Disabled)
BREVANTO_GUEST_CASE(RateLimited)
#undef BREVANTO_GUEST_CASE
struct Failed {
    // Short machine-readable code, not a message for the user, such as network or create_http_500.
    std::string reason;
    bool operator==(const Failed&) const = default;
    std::string toString() const { return textform::Fields("Failed").add("reason", reason).str(); }
};
}  // namespace guest

using GuestAccountResult =
    std::variant<guest::AlreadySignedIn, guest::ResumedGuest, guest::CreatedGuest, guest::NoStoredGuest,
                 guest::CredentialsRejected, guest::OtherAccountOnDevice, guest::Disabled, guest::RateLimited,
                 guest::Failed>;

// True for AlreadySignedIn, ResumedGuest and CreatedGuest.
bool isSignedIn(const GuestAccountResult& r);
std::string toString(const GuestAccountResult& r);

}  // namespace palomir::trainer::data::auth
