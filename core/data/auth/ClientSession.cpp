/*
 * Converts the session between the service's token reply, the in-memory struct and the stored
 * text. Storing uses the reply's own key names, so fromStored() can pass the parsed text through
 * fromTokenReply() and both sources obey the same checks.
 */
#include "core/data/auth/ClientSession.h"

#include "core/data/auth/BackendErrors.h"

namespace palomir::trainer::data::auth {

std::string ClientSession::toString() const {
    std::string id = user.is_object() && user.contains("id") && user["id"].is_string() ? user["id"].get<std::string>()
                                                                                         : "null";
    return "ClientSession(userId=" + id + ", expiresAt=" + std::to_string(expiresAt) + ")";
}

ClientSession ClientSession::fromTokenReply(const Json& reply, std::int64_t nowSeconds) {
    if (!reply.is_object()) throw BadReplyError("Token reply is not a JSON object");
    // A missing or non-string value reads as empty text, which only access_token turns into an
    // error.
    auto text = [&](const char* key) -> std::string {
        auto it = reply.find(key);
        return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    ClientSession s;
    s.accessToken = text("access_token");
    if (s.accessToken.empty()) throw BadReplyError("Token reply holds no access_token");
    s.refreshToken = text("refresh_token");
    if (auto t = text("token_type"); !t.empty()) s.tokenType = t;
    // Read before expires_at, whose fallback needs it: at 1000 with expires_in 3600 the session
    // ends at 4600.
    if (auto it = reply.find("expires_in"); it != reply.end() && it->is_number()) s.expiresIn = it->get<std::int64_t>();
    if (auto it = reply.find("expires_at"); it != reply.end() && it->is_number()) s.expiresAt = it->get<std::int64_t>();
    else s.expiresAt = nowSeconds + s.expiresIn;
    if (auto it = reply.find("user"); it != reply.end() && it->is_object()) s.user = *it;
    return s;
}

// Unlike toString(), the text carries both tokens.
std::string ClientSession::toStored() const {
    Json j = Json::object();
    j["access_token"] = accessToken;
    j["refresh_token"] = refreshToken;
    j["token_type"] = tokenType;
    j["expires_in"] = expiresIn;
    j["expires_at"] = expiresAt;
    j["user"] = user;
    return dumpJson(j);
}

ClientSession ClientSession::fromStored(const std::string& text) {
    Json j;
    try {
        j = parseJson(text);
    } catch (const std::exception&) {
        throw BadReplyError("Stored session is not JSON");
    }
    // Zero is enough as the time, because toStored() writes expires_at and the fallback is not
    // used.
    return fromTokenReply(j, 0);
}

// A string is taken without its JSON quoting, other values as JSON text. Then all double quotes at
// both ends go, so a text of quotes alone becomes empty, while quotes inside stay.
std::string metadataText(const Json& value) {
    std::string t = value.is_string() ? value.get<std::string>() : dumpJson(value);
    std::size_t b = 0, e = t.size();
    while (b < e && t[b] == '"') ++b;
    while (e > b && t[e - 1] == '"') --e;
    return t.substr(b, e - b);
}

}  // namespace palomir::trainer::data::auth
