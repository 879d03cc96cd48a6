/*
 * Runs the account operations, from sign-up and password or browser sign-in to identity linking,
 * sign-out and account deletion, against one shared client. The operations that return an
 * AuthResult do their work in a lambda given to runAuth, so a throw from a check or from the
 * client becomes a Failure. Operations that yield a profile let the client change its session
 * first, then read the user record back from it and map that with toProfile. Browser sign-in takes
 * two calls: startOAuth stores a random state, and completeOAuth accepts only a callback that
 * brings a stored one back. That list of states is the only data the class changes itself, and a
 * mutex guards it.
 */
#include "core/data/auth/AccountOperations.h"

#include <algorithm>
#include <cctype>

#include "core/data/auth/AuthClient.h"
#include "core/data/auth/BackendErrors.h"
#include "core/data/auth/OAuthCallback.h"
#include "core/data/auth/Pkce.h"
#include "core/util/SecureRandom.h"

namespace palomir::trainer::data::auth {

using domain::AuthResult;
using domain::Failure;
using domain::Success;

namespace {

// T has to be named by the caller, since it cannot be deduced from fn. The Failure keeps the
// exception itself beside its text, so a caller can still tell kinds of error apart. An exception
// with an empty message gets the fixed text instead.
template <class T, class F>
AuthResult<T> runAuth(F fn) {
    try {
        return Success<T>{fn()};
    } catch (const std::exception& e) {
        std::string m = e.what();
        return Failure{m.empty() ? "Unknown auth error" : m, std::current_exception()};
    } catch (...) {
        return Failure{"Unknown auth error", std::current_exception()};
    }
}

[[noreturn]] void fail(const std::string& message) { throw BackendError(message); }

// Gives none for a non-object or an absent key, so callers can pass a null Json without testing it
// first.
std::optional<std::string> metaText(const Json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    return metadataText(*it);
}

}  // namespace

domain::AuthProvider providerOf(const Json& user) {
    // An empty optional equals neither name below, so a record with no provider, or with an
    // unlisted one, counts as EMAIL.
    auto p = user.is_object() && user.contains("app_metadata") ? metaText(user["app_metadata"], "provider")
                                                               : std::nullopt;
    if (p == "google") return domain::AuthProvider::GOOGLE;
    if (p == "apple") return domain::AuthProvider::APPLE;
    return domain::AuthProvider::EMAIL;
}

domain::UserProfile toProfile(const Json& user) {
    domain::UserProfile p;
    // Each field is type-checked before it is read; a missing or non-string value leaves the
    // profile's default in place instead of throwing.
    if (user.contains("id") && user["id"].is_string()) p.id = user["id"].get<std::string>();
    if (user.contains("email") && user["email"].is_string()) p.email = user["email"].get<std::string>();
    Json meta = user.contains("user_metadata") ? user["user_metadata"] : Json();
    p.displayName = metaText(meta, "name");
    p.avatarUrl = metaText(meta, "avatar_url");
    p.locale = metaText(meta, "locale").value_or("de");
    if (user.contains("created_at") && user["created_at"].is_string())
        p.createdAt = user["created_at"].get<std::string>();
    return p;
}

std::optional<domain::AuthState> stateFor(SessionStatus status, const std::optional<Json>& user) {
    if (status == SessionStatus::NotAuthenticated) return domain::AuthState{domain::Unauthenticated{}};
    // An authenticated session whose user record is not there yet falls through to none, so the
    // previous state stands until a later call brings the record.
    if (status == SessionStatus::Authenticated && user && user->is_object())
        return domain::AuthState{domain::Authenticated{toProfile(*user), providerOf(*user)}};
    return std::nullopt;
}

AccountOperations::AccountOperations(std::shared_ptr<SupabaseClient> client) : client_(std::move(client)) {}

// Throws when the client is no AuthClient, so call it inside runAuth. The const readers do their
// own cast and return an empty result instead.
AuthClient* AccountOperations::auth() const {
    auto* a = dynamic_cast<AuthClient*>(client_.get());
    if (!a) throw BackendError("Backend client has no authentication module");
    return a;
}

std::optional<domain::UserProfile> AccountOperations::currentProfile() const {
    auto* a = dynamic_cast<AuthClient*>(client_.get());
    auto u = a ? a->currentUserRecord() : std::nullopt;
    if (!u) return std::nullopt;
    return toProfile(*u);
}

std::optional<std::string> AccountOperations::currentAccessToken() const {
    auto* a = dynamic_cast<AuthClient*>(client_.get());
    return a ? a->currentAccessToken() : std::nullopt;
}

AuthResult<domain::SignUpOutcome> AccountOperations::signUpEmail(const std::string& email,
                                                                 const std::string& password,
                                                                 const std::optional<std::string>& displayName) {
    // The return type is spelled out because the branches return different types,
    // ConfirmationPending and SignedIn, which a lambda could not deduce.
    return runAuth<domain::SignUpOutcome>([&]() -> domain::SignUpOutcome {
        // Reserved addresses are refused before any request goes out.
        if (domain::isAnonymousAccountEmail(email)) fail(std::string(domain::EMAIL_DOMAIN_RESERVED_ERROR));
        std::optional<Json> data;
        if (displayName) data = Json{{"name", *displayName}};
        auto pending = auth()->signUp(email, password, data);
        // A returned record means the address must still be confirmed and nobody is signed in yet.
        // Its own email is preferred to the typed one, which serves only as the fallback.
        if (pending) {
            std::string e = pending->contains("email") && (*pending)["email"].is_string()
                                ? (*pending)["email"].get<std::string>()
                                : email;
            return domain::ConfirmationPending{e};
        }
        auto u = auth()->currentUserRecord();
        if (!u) fail("Sign-up returned no user");
        return domain::SignedIn{toProfile(*u)};
    });
}

AuthResult<domain::UserProfile> AccountOperations::signInEmail(const std::string& email,
                                                               const std::string& password) {
    return runAuth<domain::UserProfile>([&] {
        auth()->signInWithPassword(email, password);
        auto u = auth()->currentUserRecord();
        if (!u) fail("Sign-in returned no user");
        return toProfile(*u);
    });
}

AuthResult<std::monostate> AccountOperations::sendPasswordReset(const std::string& email) {
    return runAuth<std::monostate>([&] {
        // all_of is true for an empty range, so "" is refused like "   ". The unsigned char
        // parameter matters: isspace is undefined for negative char values.
        if (std::all_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c); }))
            fail("Email must not be blank");
        auth()->resetPasswordForEmail(email);
        return std::monostate{};
    });
}

AuthResult<std::monostate> AccountOperations::signOut(const std::shared_ptr<SignOutListener>& listener) {
    // The listener runs to its end while the session still exists, because get() waits for it. Its
    // failure is swallowed so that it cannot block the sign-out.
    if (listener) {
        try {
            listener->beforeSignOut(false).get();
        } catch (...) {
        }
    }
    auto result = runAuth<std::monostate>([&] {
        auth()->signOut();
        return std::monostate{};
    });
    // Only a failed sign-out that left the session authenticated is reported as aborted. If the
    // call failed but the session is gone, the listener hears nothing more.
    if (std::holds_alternative<Failure>(result) && listener &&
        client_->sessionStatus().value() == SessionStatus::Authenticated)
        listener->signOutAborted();
    return result;
}

AuthResult<std::monostate> AccountOperations::deleteAccount(const std::shared_ptr<SignOutListener>& listener,
                                                            const DeletedListener& deleted) {
    return runAuth<std::monostate>([&] {
        // Taken before the deletion and the sign-out, since the deleted callback needs the id and
        // email afterwards.
        auto user = client_->currentUser();
        // get() waits and rethrows, so a failed deletion skips everything below: no callback, no
        // listener, and the session stays.
        client_->rpc("delete_own_account", Json::object()).get();
        if (user && deleted) {
            try {
                deleted(user->id, user->email);
            } catch (...) {
            }
        }
        // Unlike signOut, the listener is told only once the deletion has succeeded, and it
        // receives true.
        if (listener) {
            try {
                listener->beforeSignOut(true).get();
            } catch (...) {
            }
        }
        auth()->signOut();
        return std::monostate{};
    });
}

AuthResult<std::string> AccountOperations::startOAuth(domain::AuthProvider provider, const std::string& redirectUrl) {
    return runAuth<std::string>([&] {
        std::string name;
        if (provider == domain::AuthProvider::GOOGLE) name = "google";
        else if (provider == domain::AuthProvider::APPLE) name = "apple";
        else fail("Provider " + domain::toString(provider) + " is not browser-OAuth — use the dedicated flow.");
        // Trailing slashes are cut so that the path appended below does not start with a double
        // slash: "host//" becomes "host".
        std::string base = auth()->httpBase();
        while (!base.empty() && base.back() == '/') base.pop_back();
        // 24 bytes divide evenly by 3, so Base64 gives 32 characters with no padding. The URL-safe
        // alphabet lets the state go into the query without percent-encoding, unlike redirectUrl.
        unsigned char bytes[24];
        if (!secureRandomBytes(bytes, sizeof bytes)) fail("No random bytes for the sign-in state");
        std::string state = base64Url(bytes, sizeof bytes);
        {
            std::lock_guard lock(mutex_);
            pendingStates_.push_back(state);
            // At most eight sign-ins stay open. A ninth start drops the oldest state, and a
            // callback for that one is then refused.
            if (pendingStates_.size() > 8) pendingStates_.erase(pendingStates_.begin());
        }
        return base + "/auth/v1/authorize?provider=" + name + "&redirect_to=" + percentEncodeAll(redirectUrl) +
               "&state=" + state;
    });
}

AuthResult<domain::UserProfile> AccountOperations::completeOAuth(const std::string& callbackUrl) {
    return runAuth<domain::UserProfile>([&] {
        auto params = parseCallbackParams(callbackUrl);
        {
            // A callback we did not start is refused before anything else.
            std::lock_guard lock(mutex_);
            auto it = params.find("state");
            auto known = it == params.end() ? pendingStates_.end()
                                            : std::find(pendingStates_.begin(), pendingStates_.end(), it->second);
            if (known == pendingStates_.end()) fail("OAuth callback state does not match");
            // A state works once: it is removed even when the callback goes on to report an error,
            // so the same callback cannot be completed again. The lock ends with this block and is
            // not held during the token import.
            pendingStates_.erase(known);
        }
        // The description wins over the bare error code when a callback carries both.
        if (auto it = params.find("error_description"); it != params.end()) fail(it->second);
        if (auto it = params.find("error"); it != params.end()) fail(it->second);
        auto access = params.find("access_token");
        if (access == params.end()) fail("OAuth callback contained no access_token");
        auto refresh = params.find("refresh_token");
        // The refresh token is optional; when absent, an empty string is passed on. The access
        // token is required.
        auth()->importTokens(access->second, refresh == params.end() ? std::string() : refresh->second);
        auto u = auth()->currentUserRecord();
        if (!u) fail("OAuth completion returned no user");
        return toProfile(*u);
    });
}

std::vector<domain::LinkedIdentity> AccountOperations::linkedIdentities() const {
    std::vector<domain::LinkedIdentity> out;
    auto* a = dynamic_cast<AuthClient*>(client_.get());
    auto u = a ? a->currentUserRecord() : std::nullopt;
    // No client module, no user record or no identity array all give an empty list, not an error.
    if (!u || !u->contains("identities") || !(*u)["identities"].is_array()) return out;
    for (const auto& i : (*u)["identities"]) {
        if (!i.is_object()) continue;
        domain::LinkedIdentity li;
        auto text = [&](const char* k) {
            return i.contains(k) && i[k].is_string() ? i[k].get<std::string>() : std::string();
        };
        // "identity_id" is preferred and "id" is the fallback; with neither present as a string,
        // the entry is still listed with an empty id.
        li.identityId = i.contains("identity_id") && i["identity_id"].is_string() ? text("identity_id") : text("id");
        li.provider = text("provider");
        Json data = i.contains("identity_data") ? i["identity_data"] : Json();
        auto id = metaText(data, "email");
        if (!id) id = metaText(data, "phone");
        // A reserved address is not shown as an identifier, but its identity stays in the list.
        // Email is tried first, then phone.
        if (id && !domain::isAnonymousAccountEmail(id)) li.identifier = id;
        out.push_back(std::move(li));
    }
    return out;
}

AuthResult<std::monostate> AccountOperations::linkOAuthIdentity(domain::AuthProvider provider) {
    return runAuth<std::monostate>([&] {
        // Once this check has passed, only two providers remain, so the choice below can treat
        // everything but GOOGLE as "apple".
        if (provider != domain::AuthProvider::GOOGLE && provider != domain::AuthProvider::APPLE)
            fail("Provider " + domain::toString(provider) +
                 " kann nicht verknüpft werden — nutze E-Mail oder Telefon.");
        auth()->linkIdentity(provider == domain::AuthProvider::GOOGLE ? "google" : "apple");
        return std::monostate{};
    });
}

AuthResult<std::monostate> AccountOperations::addEmailIdentity(const std::string& email,
                                                               const std::string& password) {
    return runAuth<std::monostate>([&] {
        // The same rule as in signUpEmail, so a reserved address cannot be attached to an existing
        // account either.
        if (domain::isAnonymousAccountEmail(email)) fail(std::string(domain::EMAIL_DOMAIN_RESERVED_ERROR));
        auth()->updateUser(email, password);
        return std::monostate{};
    });
}

AuthResult<std::monostate> AccountOperations::unlinkIdentity(const std::string& identityId) {
    return runAuth<std::monostate>([&] {
        // No condition is tested here; a refusal reaches the caller only as the client's
        // exception, turned into a Failure.
        auth()->unlinkIdentity(identityId);
        return std::monostate{};
    });
}

}  // namespace palomir::trainer::data::auth
