/*
 * Recognises guest addresses by their domain, converts profiles to and from JSON, and builds the
 * text forms of the account types. The writer and reader of a profile form a pair: what toJson
 * leaves out, fromJson fills in with the same default.
 */
#include "core/domain/Account.h"

#include <cctype>

namespace palomir::trainer::domain {

bool isAnonymousAccountEmail(const std::optional<std::string>& email, std::string_view domain) {
    if (!email) return false;
    std::string_view s = *email;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    const std::string suffix = "@" + std::string(domain);
    // Without this test the subtraction below would wrap around for a short address and substr
    // would throw.
    if (s.size() < suffix.size()) return false;
    std::string_view tail = s.substr(s.size() - suffix.size());
    // The casts to unsigned char matter: tolower is undefined for negative char values, which
    // bytes outside ASCII can be.
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

bool isAnonymousAccountEmail(const std::optional<std::string>& email) {
    return isAnonymousAccountEmail(email, ANON_EMAIL_DOMAIN);
}

std::string UserProfile::toString() const {
    return textform::Fields("UserProfile")
        .add("id", id)
        .add("email", email)
        .add("displayName", displayName)
        .add("avatarUrl", avatarUrl)
        .add("locale", locale)
        .add("createdAt", createdAt)
        .str();
}

namespace {

Json nullable(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Json UserProfile::toJson(const UserProfile& p, JsonDefaults defaults) {
    const bool all = defaults == JsonDefaults::Write;
    Json j = Json::object();
    j["id"] = p.id;
    // Written even when null, like the two fields after it, because fromJson insists on these keys
    // being present.
    j["email"] = nullable(p.email);
    j["displayName"] = nullable(p.displayName);
    j["avatarUrl"] = nullable(p.avatarUrl);
    // This "de" has to agree with the fallback in fromJson and the initialiser in the struct;
    // otherwise an omitted locale would be read back as a different one.
    if (all || p.locale != "de") j["locale"] = p.locale;
    if (all || p.createdAt) j["createdAt"] = nullable(p.createdAt);
    return j;
}

UserProfile UserProfile::fromJson(const Json& value) {
    JsonObjectReader r(value, "UserProfile");
    r.require({"id", "email", "displayName", "avatarUrl"});
    UserProfile p;
    p.id = r.string("id");
    p.email = r.nullableString("email");
    p.displayName = r.nullableString("displayName");
    p.avatarUrl = r.nullableString("avatarUrl");
    p.locale = r.stringOr("locale", "de");
    p.createdAt = r.nullableString("createdAt");
    return p;
}

std::string LinkedIdentity::toString() const {
    return textform::Fields("LinkedIdentity")
        .add("identityId", identityId)
        .add("provider", provider)
        .add("identifier", identifier)
        .str();
}

std::string toString(AuthProvider p) {
    switch (p) {
        case AuthProvider::EMAIL: return "EMAIL";
        case AuthProvider::GOOGLE: return "GOOGLE";
        case AuthProvider::APPLE: return "APPLE";
        case AuthProvider::PROTON: return "PROTON";
        case AuthProvider::TELEGRAM: return "TELEGRAM";
    }
    // Reached only by a value that is not one of the enumerators.
    return "";
}

std::string Failure::toString() const {
    std::string causeText = "null";
    if (cause) {
        try {
            // An exception_ptr cannot be inspected directly, so the exception is thrown again and
            // caught here to read its message. The catch-all keeps types outside std::exception
            // from escaping.
            std::rethrow_exception(cause);
        } catch (const std::exception& e) {
            causeText = e.what();
        } catch (...) {
            causeText = "unknown error";
        }
    }
    return "Failure(message=" + message + ", cause=" + causeText + ")";
}

}  // namespace palomir::trainer::domain
