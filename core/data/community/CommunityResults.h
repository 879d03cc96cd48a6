/*
 * Each outcome is a variant of an empty Success or a Failure holding one error. The namespaces
 * username and comment keep the equally named structs apart, so the two variants are distinct
 * types and toString can be overloaded for both.
 */
#pragma once
// Result families of the community writes. Each error case carries the key
// of its UI text.
#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/util/TextForm.h"

namespace palomir::trainer::data::community {

// INVALID is decided before the sign-in is looked at, so a bad name gives INVALID even when signed
// out.
enum class UsernameError { INVALID, TAKEN, AUTH_REQUIRED, NETWORK, BLOCKED };
// Kept in step by hand: a new enumerator needs an entry and a larger size here, and a case in both
// switches.
inline constexpr std::array<UsernameError, 5> USERNAME_ERRORS = {
    UsernameError::INVALID, UsernameError::TAKEN, UsernameError::AUTH_REQUIRED, UsernameError::NETWORK,
    UsernameError::BLOCKED};
// The returned view points at a string literal and stays valid for the whole run.
std::string_view messageKey(UsernameError e);
std::string toString(UsernameError e);

enum class CommentError { INVALID, NEEDS_USERNAME, AUTH_REQUIRED, NETWORK, RATE_LIMITED, BLOCKED };
inline constexpr std::array<CommentError, 6> COMMENT_ERRORS = {
    CommentError::INVALID, CommentError::NEEDS_USERNAME, CommentError::AUTH_REQUIRED,
    CommentError::NETWORK, CommentError::RATE_LIMITED, CommentError::BLOCKED};
std::string_view messageKey(CommentError e);
std::string toString(CommentError e);

namespace username {
// Without members, two of these always compare equal.
struct Success {
    bool operator==(const Success&) const = default;
    std::string toString() const { return "Success"; }
};
struct Failure {
    UsernameError error;
    bool operator==(const Failure&) const = default;
    std::string toString() const { return textform::Fields("Failure").add("error", error).str(); }
};
}  // namespace username
using UsernameResult = std::variant<username::Success, username::Failure>;
std::string toString(const UsernameResult& r);

namespace comment {
struct Success {
    bool operator==(const Success&) const = default;
    std::string toString() const { return "Success"; }
};
struct Failure {
    CommentError error;
    bool operator==(const Failure&) const = default;
    std::string toString() const { return textform::Fields("Failure").add("error", error).str(); }
};
}  // namespace comment
using CommentPostResult = std::variant<comment::Success, comment::Failure>;
std::string toString(const CommentPostResult& r);

}  // namespace palomir::trainer::data::community
