/*
 * Maps the error cases to UI text keys and to plain names, and writes whole results as text
 * through textform::of. The switches have no default, so a compiler that checks them can point out
 * a case added to an enum but not here.
 */
#include "core/data/community/CommunityResults.h"

namespace palomir::trainer::data::community {

std::string_view messageKey(UsernameError e) {
    switch (e) {
        case UsernameError::INVALID: return "community.username.error.invalid";
        case UsernameError::TAKEN: return "community.username.error.taken";
        case UsernameError::AUTH_REQUIRED: return "community.username.error.authRequired";
        case UsernameError::NETWORK: return "community.username.error.network";
        case UsernameError::BLOCKED: return "community.username.error.blocked";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer; it
    // is then treated as NETWORK.
    return "community.username.error.network";
}

std::string toString(UsernameError e) {
    switch (e) {
        case UsernameError::INVALID: return "INVALID";
        case UsernameError::TAKEN: return "TAKEN";
        case UsernameError::AUTH_REQUIRED: return "AUTH_REQUIRED";
        case UsernameError::NETWORK: return "NETWORK";
        case UsernameError::BLOCKED: return "BLOCKED";
    }
    return "NETWORK";
}

// A missing sign-in shares its key with the username family, so changing that text changes it for
// both. The key for NEEDS_USERNAME has no "error" part, unlike the others.
std::string_view messageKey(CommentError e) {
    switch (e) {
        case CommentError::INVALID: return "community.comments.error.invalid";
        case CommentError::NEEDS_USERNAME: return "community.comments.needUsername";
        case CommentError::AUTH_REQUIRED: return "community.username.error.authRequired";
        case CommentError::NETWORK: return "community.comments.error.network";
        case CommentError::RATE_LIMITED: return "community.comments.error.rateLimited";
        case CommentError::BLOCKED: return "community.comments.error.blocked";
    }
    return "community.comments.error.network";
}

// Gives the enumerator's own spelling, meant for text output; the text shown to users is found
// through messageKey.
std::string toString(CommentError e) {
    switch (e) {
        case CommentError::INVALID: return "INVALID";
        case CommentError::NEEDS_USERNAME: return "NEEDS_USERNAME";
        case CommentError::AUTH_REQUIRED: return "AUTH_REQUIRED";
        case CommentError::NETWORK: return "NETWORK";
        case CommentError::RATE_LIMITED: return "RATE_LIMITED";
        case CommentError::BLOCKED: return "BLOCKED";
    }
    return "NETWORK";
}

std::string toString(const UsernameResult& r) { return textform::of(r); }
std::string toString(const CommentPostResult& r) { return textform::of(r); }

}  // namespace palomir::trainer::data::community
