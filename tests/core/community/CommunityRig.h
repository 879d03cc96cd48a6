/*
 * Drives the community repository through its HTTP traffic. A Rig signs in over a scripted
 * FakeHttp; a test then installs a Responder with respond(), calls the repository and compares
 * what sent() returns. Both the Responder and sent() work on Seen values, which seen() makes by
 * splitting and decoding the request URL, so tests compare plain text. Since respond() also
 * empties the request log, it has to come before the action whose requests are checked.
 */
#pragma once
// A community repository over the real backend client on a scripted
// transport: tests sign in as an e-mail or guest account, answer the REST
// requests and read back what was sent.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/community/CommunityRepository.h"
#include "core/domain/Account.h"
#include "tests/core/auth/FakeHttp.h"

namespace palomir::trainer::communitytest {

using data::community::CommunityRepository;
using testing_auth::FakeHttp;

inline const std::string kUser = "0b6c5a1e-3f3e-4f7e-9d7a-2d8c2f0d1a11";
inline const std::string kOther = "7d1f7c0e-6a6b-4b22-8f4e-5b1c9e2a3b44";

// In a Rig a guest differs from a registered account by this e-mail domain alone, because the
// sign-in reply carries kUser as the id for both.
inline std::string guestEmail() { return "g-123@" + std::string(domain::ANON_EMAIL_DOMAIN); }

// Only %XX is turned back; a '+' stays a '+'. A '%' with fewer than two characters after it is
// copied as it stands, so "a%4" stays "a%4".
inline std::string decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One request as the backend sees it.
struct Seen {
    std::string method;
    std::string path;  // decoded, without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string body;
    std::map<std::string, std::string> headers;

    std::optional<Json> json() const {
        if (body.empty()) return std::nullopt;
        return parseJson(body);
    }
};

// The URL must contain "/rest/v1": without it find() gives npos and substr() throws, which is why
// both callers in Rig test for it first.
inline Seen seen(const http::HttpRequest& r) {
    Seen s;
    s.method = r.method;
    std::string rest = r.url.substr(r.url.find("/rest/v1"));
    auto q = rest.find('?');
    s.path = decode(rest.substr(0, q));
    if (q != std::string::npos) {
        std::string query = rest.substr(q + 1);
        std::size_t start = 0;
        while (start <= query.size()) {
            auto amp = query.find('&', start);
            // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value:
            // "id=eq.a%26b" becomes the single pair id and "eq.a&b".
            std::string item = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            auto eq = item.find('=');
            s.query.emplace_back(decode(item.substr(0, eq)), eq == std::string::npos ? "" : decode(item.substr(eq + 1)));
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
    }
    s.body = r.body;
    for (const auto& [k, v] : r.headers) s.headers[k] = v;
    return s;
}

using Responder = std::function<http::HttpResponse(const Seen&)>;

// Braced initialisers are evaluated left to right, so the status is chosen before the body is
// moved away: no body gives 204, "[]" gives 200.
inline http::HttpResponse ok(std::string body = "") { return {body.empty() ? 204 : 200, std::move(body)}; }
inline http::HttpResponse error(int status, const std::string& body) { return {status, body}; }

struct Rig {
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    std::shared_ptr<data::auth::SupabaseBackendClient> client;
    std::shared_ptr<CommunityRepository> repo;

    // Signed in with `email`; none: nobody signed in.
    explicit Rig(std::optional<std::string> email = std::string("pilot@example.org")) {
        client = testing_auth::makeClient(http);
        if (email) {
            // This handler borrows the parameter `email`, which ends with the constructor; the
            // respond() call below replaces the handler before that happens.
            http->set([&](const http::HttpRequest&) {
                return http::HttpResponse{200, testing_auth::tokenReply(kUser, *email)};
            });
            client->signInWithPassword(*email, "secret-pw");
        }
        repo = std::make_shared<CommunityRepository>(client);
        respond([](const Seen&) { return ok("[]"); });
    }

    void respond(Responder r) {
        {
            std::lock_guard lock(http->mutex);
            http->requests.clear();
        }
        http->set([r = std::move(r)](const http::HttpRequest& req) {
            if (req.url.find("/rest/v1") == std::string::npos) return http::HttpResponse{404, "{}"};
            return r(seen(req));
        });
    }
    // Every REST request since the last respond().
    std::vector<Seen> sent() {
        std::vector<Seen> out;
        for (const auto& r : http->sent())
            if (r.url.find("/rest/v1") != std::string::npos) out.push_back(seen(r));
        return out;
    }
};

// A backend error reply in the REST interface's form.
inline std::string restError(const std::string& code, const std::string& message,
                             std::optional<std::string> details = std::nullopt,
                             std::optional<std::string> hint = std::nullopt) {
    // Absent details and hint are sent as JSON null rather than left out.
    Json j = {{"code", code}, {"message", message}, {"details", details ? Json(*details) : Json(nullptr)},
              {"hint", hint ? Json(*hint) : Json(nullptr)}};
    return dumpJson(j);
}

}  // namespace palomir::trainer::communitytest
