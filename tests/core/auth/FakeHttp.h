/*
 * Gives the auth tests a scripted server and a ready client. Requests go from the client into
 * FakeHttp, which records them and then asks the current handler for a reply; tokenReply builds
 * the usual sign-in body, and makeClient wires the parts together.
 */
#pragma once
#include <functional>
#include <mutex>
#include <vector>

#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/SupabaseBackendClient.h"
#include "core/util/http/HttpClient.h"
#include "core/data/auth/SessionWait.h"
#include "tests/core/auth/MemoryGuestStore.h"

namespace palomir::trainer::testing_auth {

using auth_testing::MemoryGuestStore;

// A transport answered by a test handler; records every request.
class FakeHttp final : public http::HttpClient {
public:
    using Handler = std::function<http::HttpResponse(const http::HttpRequest&)>;
    http::HttpResponse send(const http::HttpRequest& r) override {
        // The handler is copied and run outside the lock, so it may block, or call set() and
        // sent(), without a deadlock. The request is recorded first and so shows up even if
        // sending then fails.
        Handler h;
        {
            std::lock_guard lock(mutex);
            requests.push_back(r);
            h = handler;
        }
        if (!h) throw http::TransportError(http::describeRequest(r) + ": Couldn't connect to server");
        return h(r);
    }
    std::vector<http::HttpRequest> sent() {
        std::lock_guard lock(mutex);
        return requests;
    }
    void set(Handler h) {
        std::lock_guard lock(mutex);
        handler = std::move(h);
    }
    std::mutex mutex;
    Handler handler;
    std::vector<http::HttpRequest> requests;
};

inline bool pathIs(const http::HttpRequest& r, const std::string& method, const std::string& path) {
    // Matches sign-in and refresh alike, because the description leaves out the query.
    return http::describeRequest(r) == method + " " + path;
}

inline std::string tokenReply(const std::string& id, const std::string& email, long expiresIn = 3600,
                              const std::string& access = "acc-1") {
    return "{\"access_token\":\"" + access + "\",\"refresh_token\":\"ref-1\",\"token_type\":\"bearer\","
           "\"expires_in\":" + std::to_string(expiresIn) + ",\"user\":{\"id\":\"" + id + "\",\"email\":\"" + email +
           "\",\"app_metadata\":{\"provider\":\"email\"}}}";
}

inline std::shared_ptr<data::auth::SupabaseBackendClient> makeClient(
    std::shared_ptr<FakeHttp> http, std::shared_ptr<data::auth::SessionStore> store = nullptr) {
    data::auth::BackendClientOptions o;
    o.http = http;
    // Pass a store to start from a saved session or to inspect it afterwards.
    o.store = store ? store : std::make_shared<data::auth::MemorySessionStore>();
    o.refreshRetryDelay = std::chrono::milliseconds(50);
    auto c = std::make_shared<data::auth::SupabaseBackendClient>(
        data::auth::SupabaseConfig{"http://127.0.0.1:9", "anon-key"}, o);
    // Tests read the session status as soon as they have the client, so loading has to finish
    // first.
    data::auth::sitzungGeladenNow(*c, 2000);
    return c;
}

}  // namespace palomir::trainer::testing_auth
