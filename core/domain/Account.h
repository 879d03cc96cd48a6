/*
 * Models the account as small value types joined in variants: AuthState for the current session,
 * SignUpOutcome for a registration and AuthResult for an operation that can fail. A caller finds
 * out which case it holds by visiting the variant, and the data of a case exists only in that
 * case. Each type brings equality, a text form and, at the end of the header, a std::hash that
 * fits its equality.
 */
#pragma once
// Who is signed in and how account operations end.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/domain/GameState.h"  // JsonDefaults
#include "core/util/Hash.h"
#include "core/util/Json.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

// Domain of the server-made guest addresses; a build setting.
extern const std::string_view ANON_EMAIL_DOMAIN;

// Failure message of a sign-up or e-mail change with an address in the guest domain.
inline constexpr std::string_view EMAIL_DOMAIN_RESERVED_ERROR = "email_domain_reserved";

// True when the trimmed address ends with "@" + ANON_EMAIL_DOMAIN, ignoring case.
bool isAnonymousAccountEmail(const std::optional<std::string>& email);
// Takes the domain as an argument, without the "@", instead of the build setting. The address is
// false when absent.
bool isAnonymousAccountEmail(const std::optional<std::string>& email, std::string_view domain);

// Only id and locale are sure to hold a value; the optional fields tell "not set" apart from an
// empty string.
struct UserProfile {
    std::string id;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    std::optional<std::string> avatarUrl;
    std::string locale = "de";
    std::optional<std::string> createdAt;  // ISO-8601 instant

    // Worked out from the e-mail on each call, not stored. A profile without an e-mail therefore
    // does not count as anonymous.
    bool isAnonymous() const { return isAnonymousAccountEmail(email); }

    bool operator==(const UserProfile&) const = default;
    std::string toString() const;

    // With Omit, a locale of "de" and an empty createdAt are left out; the other four keys are
    // written in either mode.
    static Json toJson(const UserProfile& profile, JsonDefaults defaults = JsonDefaults::Omit);
    // "id", "email", "displayName" and "avatarUrl" are required (the last
    // three may be null); throws JsonError.
    static UserProfile fromJson(const Json& value);
};

// The provider is plain text here and not an AuthProvider, so it can hold names the enum does not
// list.
struct LinkedIdentity {
    std::string identityId;
    std::string provider;
    std::optional<std::string> identifier;

    bool operator==(const LinkedIdentity&) const = default;
    std::string toString() const;
};

// A new enumerator also needs a case in toString, which otherwise returns an empty string for it.
enum class AuthProvider { EMAIL, GOOGLE, APPLE, PROTON, TELEGRAM };
std::string toString(AuthProvider p);

// First alternative of AuthState, so a default-constructed AuthState means nobody is signed in.
struct Unauthenticated {
    bool operator==(const Unauthenticated&) const = default;
    std::string toString() const { return "Unauthenticated"; }
};
// Carries no profile; code that needs one has to handle this case separately.
struct Anonymous {
    bool operator==(const Anonymous&) const = default;
    std::string toString() const { return "Anonymous"; }
};
// The provider is EMAIL unless it is set explicitly.
struct Authenticated {
    UserProfile profile;
    AuthProvider provider = AuthProvider::EMAIL;

    bool operator==(const Authenticated&) const = default;
    std::string toString() const {
        return textform::Fields("Authenticated").add("profile", profile).add("provider", provider).str();
    }
};
using AuthState = std::variant<Unauthenticated, Anonymous, Authenticated>;

struct SignedIn {
    UserProfile profile;
    bool operator==(const SignedIn&) const = default;
    std::string toString() const { return textform::Fields("SignedIn").add("profile", profile).str(); }
};
// The sign-up has no profile to offer in this case, only the address.
struct ConfirmationPending {
    std::string email;
    bool operator==(const ConfirmationPending&) const = default;
    std::string toString() const {
        return textform::Fields("ConfirmationPending").add("email", email).str();
    }
};
using SignUpOutcome = std::variant<SignedIn, ConfirmationPending>;

// The wrapper keeps a result apart from a Failure whatever T is. Comparing, printing or hashing it
// requires that T supports the same.
template <class T>
struct Success {
    T value;
    bool operator==(const Success&) const = default;
    std::string toString() const { return textform::Fields("Success").add("value", value).str(); }
};
struct Failure {
    std::string message;
    std::exception_ptr cause;  // may be null

    // Causes compare by identity: two failures with the same message are unequal if their causes
    // are separate exception objects, even of the same type and text. Two null causes are equal.
    bool operator==(const Failure&) const = default;
    std::string toString() const;
};
// Use std::monostate for operations without a value.
template <class T>
using AuthResult = std::variant<Success<T>, Failure>;

// Text form of any of the families above.
template <class... Ts>
std::string toString(const std::variant<Ts...>& v) {
    return textform::of(v);
}

}  // namespace palomir::trainer::domain

// An explicit specialisation must be declared before its first implicit use, so the hash of
// UserProfile stands above those of the types that contain a profile.
template <>
struct std::hash<palomir::trainer::domain::UserProfile> {
    std::size_t operator()(const palomir::trainer::domain::UserProfile& p) const {
        return palomir::trainer::hashing::all(p.id, p.email, p.displayName, p.avatarUrl, p.locale,
                                              p.createdAt);
    }
};
template <>
struct std::hash<palomir::trainer::domain::LinkedIdentity> {
    std::size_t operator()(const palomir::trainer::domain::LinkedIdentity& i) const {
        return palomir::trainer::hashing::all(i.identityId, i.provider, i.identifier);
    }
};
template <>
struct std::hash<palomir::trainer::domain::Unauthenticated> {
    // Without fields all values are equal, so a constant is the right hash. Anonymous uses a
    // different one to keep the two apart.
    std::size_t operator()(const palomir::trainer::domain::Unauthenticated&) const { return 1; }
};
template <>
struct std::hash<palomir::trainer::domain::Anonymous> {
    std::size_t operator()(const palomir::trainer::domain::Anonymous&) const { return 2; }
};
template <>
struct std::hash<palomir::trainer::domain::Authenticated> {
    std::size_t operator()(const palomir::trainer::domain::Authenticated& a) const {
        return palomir::trainer::hashing::all(a.profile, a.provider);
    }
};
template <>
struct std::hash<palomir::trainer::domain::SignedIn> {
    std::size_t operator()(const palomir::trainer::domain::SignedIn& s) const {
        return palomir::trainer::hashing::all(s.profile);
    }
};
template <>
struct std::hash<palomir::trainer::domain::ConfirmationPending> {
    std::size_t operator()(const palomir::trainer::domain::ConfirmationPending& c) const {
        return palomir::trainer::hashing::all(c.email);
    }
};
template <class T>
struct std::hash<palomir::trainer::domain::Success<T>> {
    std::size_t operator()(const palomir::trainer::domain::Success<T>& s) const {
        return palomir::trainer::hashing::all(s.value);
    }
};
template <>
struct std::hash<palomir::trainer::domain::Failure> {
    std::size_t operator()(const palomir::trainer::domain::Failure& f) const {
        // The standard has no hash for exception_ptr, so only the presence of a cause counts.
        // Equal failures still hash alike; those with different causes but one message collide and
        // are told apart by operator==.
        return palomir::trainer::hashing::all(f.message, static_cast<bool>(f.cause));
    }
};
