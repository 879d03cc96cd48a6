/*
 * Defines the closed set of outcomes for securing a guest account. Each case is a small comparable
 * struct with its own toString, and the free toString forwards to whichever case the variant
 * holds, so a new case needs that method too.
 */
#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "core/data/auth/GuestAccountResult.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::auth {

// Reason of the failure when the server wants the address confirmed first.
inline constexpr std::string_view SECURE_CONFIRMATION_REQUIRED = "confirmation_required";

namespace secure {
// Generates the cases without data; #Name turns the type name into its own text, so renaming a
// case also changes what toString returns.
#define BREVANTO_SECURE_CASE(Name)                     \
    struct Name {                                      \
        bool operator==(const Name&) const = default;  \
        std::string toString() const { return #Name; } \
    };
BREVANTO_SECURE_CASE(Secured)
BREVANTO_SECURE_CASE(NotGuest)
BREVANTO_SECURE_CASE(EmailTaken)
BREVANTO_SECURE_CASE(WeakPassword)
BREVANTO_SECURE_CASE(InvalidEmail)
#undef BREVANTO_SECURE_CASE
struct ConfirmationPending {
    std::string email;
    bool operator==(const ConfirmationPending&) const = default;
    // The address stays out of logs.
    std::string toString() const { return "ConfirmationPending"; }
};
struct Failed {
    std::string reason;
    // Tells this one failure apart by exact match on the reason; it is a separate outcome from the
    // ConfirmationPending case.
    bool confirmationRequired() const { return reason == SECURE_CONFIRMATION_REQUIRED; }
    bool operator==(const Failed&) const = default;
    // The reason is printed in full, so keep addresses out of it.
    std::string toString() const { return "Failed(reason=" + reason + ")"; }
};
}  // namespace secure

using SecureGuestResult = std::variant<secure::Secured, secure::ConfirmationPending, secure::NotGuest,
                                       secure::EmailTaken, secure::WeakPassword, secure::InvalidEmail,
                                       secure::Failed>;
std::string toString(const SecureGuestResult& r);

// Passing problems: retrying later may succeed.
bool isTransient(const guest::Failed& failed);
bool isTransient(const GuestAccountResult& r);

}  // namespace palomir::trainer::data::auth
