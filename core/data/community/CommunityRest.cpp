/*
 * Turns table and procedure calls into HTTP requests below /rest/v1 and waits for their replies.
 * Everything runs through send, which needs a client that is an AuthClient; with another kind,
 * select and rpc use the client's own calls, while writes throw. Failed exchanges, error replies
 * and unreadable bodies leave send as different exception types, which callers have to catch.
 */
#include "core/data/community/CommunityRest.h"

#include "core/data/auth/AuthClient.h"
#include "core/data/auth/BackendErrors.h"

namespace palomir::trainer::data::community {

namespace {

std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // Works byte by byte, so "ä" in UTF-8 becomes "%C3%A4". The unsigned type matters: with a
    // signed char, bytes from 0x80 up would be negative and c >> 4 would index outside the table.
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A member that is null or not a string counts as absent.
std::optional<std::string> textMember(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string statusText(int status) { return "HTTP status " + std::to_string(status); }

}  // namespace

std::string CommunityRest::encodeQuery(const Query& query) {
    std::string q;
    // {"id", "eq.7"} and {"limit", "1"} give "?id=eq.7&limit=1"; an empty query adds nothing to
    // the path.
    for (const auto& [k, v] : query) q += (q.empty() ? "?" : "&") + percentEncode(k) + "=" + percentEncode(v);
    return q;
}

Json CommunityRest::send(const std::string& method, const std::string& path, const Query& query,
                         const std::string& body, const char* prefer) const {
    auto* auth = dynamic_cast<auth::AuthClient*>(client_.get());
    // Names the request in error texts without its query, so filter values such as user ids stay
    // out of them.
    const std::string where = method + " /rest/v1" + path;
    if (!auth) throw auth::BackendTransportError(where + ": the backend client offers no REST transport");

    http::HttpRequest request;
    request.method = method;
    request.url = auth->httpBase() + "/rest/v1" + path + encodeQuery(query);
    request.body = body;
    // The public key stands in as bearer token while there is no access token; "apikey" carries it
    // in both cases.
    std::string token = auth->publicKey();
    if (auto t = auth->currentAccessToken()) token = *t;
    request.headers = {{"apikey", auth->publicKey()}, {"Authorization", "Bearer " + token}};
    if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
    if (method != "GET") request.headers.emplace_back("Prefer", prefer);

    http::HttpResponse reply;
    // Transport failures are rethrown as the backend's own error type, backend errors pass
    // unchanged, and the remaining standard exceptions gain the method and path.
    try {
        reply = auth->http().send(request);
    } catch (const http::TransportError& e) {
        throw auth::BackendTransportError(e.what());
    } catch (const auth::BackendError&) {
        throw;
    } catch (const std::exception& e) {
        throw auth::BackendTransportError(where + ": " + e.what());
    }

    if (reply.status < 200 || reply.status >= 300) {
        std::optional<std::string> message, details, hint;
        try {
            Json j = parseJson(reply.body);
            if (j.is_object()) {
                message = textMember(j, "message");
                details = textMember(j, "details");
                hint = textMember(j, "hint");
            }
        } catch (const JsonError&) {
            // Not a backend error object: the status alone describes it.
        }
        // Message "no access" with details "row 7" on a GET of profiles gives "no access (row 7)
        // [GET /rest/v1/profiles]". The hint is kept as a member but not put into the summary.
        std::string summary = message ? *message : statusText(reply.status);
        if (details) summary += " (" + *details + ")";
        throw RestReplyError(reply.status, message, details, hint, summary + " [" + where + "]");
    }
    // Must come before parsing: writes ask for a minimal reply, and an empty body is not valid
    // JSON, so a successful write would otherwise throw.
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json();
    try {
        return parseJson(reply.body);
    } catch (const JsonError& e) {
        throw auth::BadReplyError(where + ": reply is not JSON: " + e.what());
    }
}

Json CommunityRest::select(const std::string& table, const Query& query) const {
    if (!dynamic_cast<auth::AuthClient*>(client_.get())) return client_->select(table, query).get();
    return send("GET", "/" + percentEncode(table), query, "");
}

void CommunityRest::insert(const std::string& table, const Json& rows, const Query& query, bool ignoreDuplicates) const {
    send("POST", "/" + percentEncode(table), query, dumpJson(rows),
         ignoreDuplicates ? "return=minimal,resolution=ignore-duplicates" : "return=minimal");
}

void CommunityRest::update(const std::string& table, const Query& filters, const Json& values) const {
    send("PATCH", "/" + percentEncode(table), filters, dumpJson(values));
}

void CommunityRest::remove(const std::string& table, const Query& filters) const {
    send("DELETE", "/" + percentEncode(table), filters, "");
}

Json CommunityRest::rpc(const std::string& name, const std::optional<Json>& params) const {
    // The fallback sends an empty object for missing parameters, where send leaves out the body.
    if (!dynamic_cast<auth::AuthClient*>(client_.get()))
        return client_->rpc(name, params ? *params : Json::object()).get();
    return send("POST", "/rpc/" + percentEncode(name), {}, params ? dumpJson(*params) : std::string());
}

}  // namespace palomir::trainer::data::community
