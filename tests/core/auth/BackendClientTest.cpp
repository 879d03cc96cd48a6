/*
 * Checks the backend client, and the account operations built on it, against a fake transport that
 * a test handler answers. A typical test builds a client, installs a handler that plays the
 * server, makes a call, and then compares the typed result or exception, the session status and
 * the recorded requests. The handler has to be set before the call it should answer, because a
 * transport without one fails as if the device were offline. Sign-in replies set the session that
 * later requests take their bearer token from, so tests that need a user sign in first and change
 * the handler afterwards.
 */
#include <gtest/gtest.h>

#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/BackendErrors.h"
#include "core/data/auth/OAuthCallback.h"
#include "core/util/async/WorkerPool.h"
#include "tests/core/auth/FakeHttp.h"

#include <future>
#include <vector>

namespace palomir::trainer::data::auth {
namespace {

using testing_auth::FakeHttp;
using testing_auth::makeClient;
using testing_auth::pathIs;
using testing_auth::tokenReply;

TEST(BackendAddress, SchemeAndServicePaths) {
    struct Case { const char* url; const char* base; };
    for (auto c : {Case{"http://127.0.0.1:54321", "http://127.0.0.1:54321"},
                   Case{"https://proj.example.org", "https://proj.example.org"},
                   Case{"proj.example.org", "https://proj.example.org"}})
        EXPECT_EQ(backendBaseAddress(c.url), c.base) << c.url;
    // The client appends service paths itself, as in /rest/v1/questions, so an address that
    // already ends in one would double it. The path is refused rather than cut off, with or
    // without the trailing slash.
    EXPECT_THROW(backendBaseAddress("https://proj.example.org/rest/v1"), std::invalid_argument);
    EXPECT_THROW(backendBaseAddress("https://proj.example.org/auth/v1/"), std::invalid_argument);
}

// The key travels as a header value and the address starts each URL, where a CR LF would end the
// line and begin a new header. The config check and the constructor must agree on every row, so a
// caller who skips problem() is still stopped by the exception.
TEST(BackendAddress, ControlCharactersNeverReachARequest) {
    struct Case { const char* name; SupabaseConfig config; bool usable; };
    const Case cases[] = {
        {"plain", {"https://proj.example.org", "anon-key"}, true},
        {"CR LF in the key", {"https://proj.example.org", "anon-key\r\nX-Injected: 1"}, false},
        {"LF in the address", {"https://proj.example.org/\nX-Injected: 1", "anon-key"}, false},
        {"tab in the key", {"https://proj.example.org", "anon\tkey"}, false},
        {"DEL in the address", {"https://proj.example.org\x7f", "anon-key"}, false},
        {"service path", {"https://proj.example.org/functions/v1", "anon-key"}, false},
    };
    for (const auto& c : cases) {
        // problem() is truthy when something is wrong, so the negation turns it into the same
        // sense as usable.
        EXPECT_EQ(!c.config.problem(), c.usable) << c.name;
        BackendClientOptions o;
        // Transport and store are the same kind in each row, which leaves the config as the only
        // reason for the constructor to throw.
        o.http = std::make_shared<FakeHttp>();
        o.store = std::make_shared<MemorySessionStore>();
        if (c.usable) {
            EXPECT_NO_THROW(SupabaseBackendClient(c.config, o)) << c.name;
        } else {
            EXPECT_THROW(SupabaseBackendClient(c.config, o), std::invalid_argument) << c.name;
        }
    }
}

// Without a session the public key takes both header places: as apikey and as the bearer token.
TEST(BackendClient, NothingStoredGivesNoSessionAndHeadersUsePublicKey) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    // The handler is set only now, after makeClient has returned, so the select below is the first
    // call it answers.
    http->set([](const http::HttpRequest&) { return http::HttpResponse{200, "[]"}; });
    c->selectNow("questions", {{"select", "*"}});
    auto r = http->sent().back();
    // Query values are percent-encoded down to the asterisk, so select=* goes out as select=%2A.
    EXPECT_EQ(r.url, "http://127.0.0.1:9/rest/v1/questions?select=%2A");
    // Headers are compared by position: apikey comes first and the authorization value second.
    // Other tests read headers[1] too, so inserting a header before it breaks them.
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"apikey", "anon-key"}));
    EXPECT_EQ(r.headers[1].second, "Bearer anon-key");
    // Ordinary table requests get 10000 ms; the call that creates a guest account is expected to
    // carry 30000 ms instead.
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(10000));
}

TEST(BackendClient, SignInAdoptsSessionAndSendsItsToken) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    http->set([](const http::HttpRequest& r) {
        // Only the token path gets a session; the later rpc receives an empty object, which is
        // enough because the test looks at its request and not at its result.
        if (pathIs(r, "POST", "/auth/v1/token")) return http::HttpResponse{200, tokenReply("u1", "a@b.de")};
        return http::HttpResponse{200, "{}"};
    });
    c->signInWithPassword("a@b.de", "secret123");
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_EQ(c->currentUser()->id, "u1");
    c->rpcNow("f", Json::object());
    // acc-1 is the default access token of tokenReply, so finding it here shows that the session's
    // token has replaced anon-key.
    EXPECT_EQ(http->sent().back().headers[1].second, "Bearer acc-1");
}

// The status is Authenticated before and after the second sign-in, so a repository that watched
// only the status would go on showing u1. The account state has to follow the user in the session.
TEST(BackendClient, ASignInOverAnotherAccountsSessionReachesTheAccountState) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    std::string next = "u1";
    // next is captured by reference, so assigning it later changes whose session the same handler
    // hands out.
    http->set([&](const http::HttpRequest&) { return http::HttpResponse{200, tokenReply(next, next + "@b.de")}; });
    SupabaseAuthRepository repo(c);
    // Gives the profile id, or an empty string when the state is anything but Authenticated, so a
    // wrong state shows up as a failed comparison instead of an exception.
    auto signedInAs = [&] {
        auto s = repo.state().value();
        auto* a = std::get_if<domain::Authenticated>(&s);
        return a ? a->profile.id : std::string();
    };
    c->signInWithPassword("u1@b.de", "secret123");
    EXPECT_EQ(signedInAs(), "u1");
    next = "u2";  // no sign-out in between
    c->signInWithPassword("u2@b.de", "secret123");
    EXPECT_EQ(signedInAs(), "u2");
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
}

// Pins down how an error body becomes an exception. error_description wins over msg, so the third
// row reads desc. A body without a code, or one that is not JSON, yields an empty code and the
// status's reason phrase: 401 with only a msg gives Unauthorized, not "no code".
TEST(BackendClient, AuthErrorFamilies) {
    struct Case { int status; std::string body; std::string code; std::string text; bool weak; };
    std::vector<Case> cases = {
        {400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
         "invalid_credentials", "Invalid login credentials", false},
        {422, R"({"error_code":"weak_password","message":"Password is too weak"})", "weak_password",
         "Password is too weak", true},
        {400, R"({"error_code":"x","error_description":"desc","msg":"m"})", "x", "desc", false},
        {401, R"({"msg":"no code"})", "", "Unauthorized", false},
        {422, "not json", "", "Unprocessable Entity", false},
    };
    for (const auto& k : cases) {
        // A fresh client per row keeps one row's reply from affecting the next.
        auto http = std::make_shared<FakeHttp>();
        auto c = makeClient(http);
        http->set([&](const http::HttpRequest&) { return http::HttpResponse{k.status, k.body}; });
        try {
            c->signInWithPassword("a@b.de", "pw-secret");
            ADD_FAILURE() << k.body;
        } catch (const WeakPasswordError& e) {
            // Handlers are tried from top to bottom, so the weak-password type stands before the
            // general one. The flag makes a row fail if it lands in the wrong handler.
            EXPECT_TRUE(k.weak);
            EXPECT_EQ(e.what(), k.text);
        } catch (const AuthApiError& e) {
            EXPECT_FALSE(k.weak) << k.body;
            EXPECT_EQ(e.code(), k.code);
            EXPECT_EQ(e.what(), k.text);
            EXPECT_EQ(e.status(), k.status);
        }
    }
}

// Error texts may end up in logs, so they name the method and path and leave out password, key and
// query string.
TEST(BackendClient, TransportAndMalformedRepliesNameTheRequestOnly) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    try {
        // No handler is installed yet, so the transport throws and the client has to turn that
        // into its own BackendTransportError.
        c->signInWithPassword("a@b.de", "my-password");
        ADD_FAILURE();
    } catch (const BackendTransportError& e) {
        std::string t = e.what();
        EXPECT_NE(t.find("POST /auth/v1/token"), std::string::npos) << t;
        EXPECT_EQ(t.find("my-password"), std::string::npos);
        EXPECT_EQ(t.find("anon-key"), std::string::npos);
        // grant_type belongs to the query of the token address, so its absence shows that the text
        // was not built from the full URL.
        EXPECT_EQ(t.find("grant_type"), std::string::npos);
    }
    // Each body arrives with status 200 but holds no usable session: no JSON at all, an object
    // without tokens, and an array. The sign-in has to throw and leave the status as it was, so no
    // half-read session is adopted.
    for (std::string body : {"not json", "{\"user\":{}}", "[1]"}) {
        http->set([&](const http::HttpRequest&) { return http::HttpResponse{200, body}; });
        EXPECT_THROW(c->signInWithPassword("a@b.de", "pw"), BackendError) << body;
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    }
}

// Any host on a plain-http path can answer: a reply of a hundred thousand
// brackets must come back as a bad reply, not end the program.
TEST(BackendClient, DeeplyNestedRepliesAreBadRepliesOnEveryPath) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    // Brackets and braces are balanced in both bodies, so they are well-formed JSON and depth is
    // the only ground for refusing them.
    const std::string arrays = std::string(100000, '[') + std::string(100000, ']');
    std::string nestedObjects;
    for (int i = 0; i < 50000; ++i) nestedObjects += "{\"a\":";
    const std::string objects = nestedObjects + "1" + std::string(50000, '}');
    // Here the deep part sits inside message, the field an error text would be read from.
    const std::string errorBody = "{\"message\":" + arrays + "}";
    struct Call { const char* name; std::function<void()> run; };
    // Table reads, function calls, sign-in and password reset each read their reply, so the depth
    // limit has to hold for all four.
    const Call calls[] = {
        {"select", [&] { c->selectNow("app_config", {{"select", "*"}}); }},
        {"rpc", [&] { c->rpcNow("batch_record_answers", Json::object()); }},
        {"sign-in", [&] { c->signInWithPassword("a@b.de", "pw"); }},
        {"password reset", [&] { c->resetPasswordForEmail("a@b.de"); }},
    };
    for (const std::string* body : {&arrays, &objects}) {
        http->set([&](const http::HttpRequest&) { return http::HttpResponse{200, *body}; });
        for (const auto& call : calls) {
            try {
                call.run();
                // Reaching this line means the call accepted the reply. The name tells which one,
                // and the loop carries on with the others.
                ADD_FAILURE() << call.name;
            } catch (const BadReplyError& e) {
                // The text check separates the depth limit from other bad-reply reasons, such as a
                // plain syntax error.
                EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << call.name << ": " << e.what();
            }
        }
    }
    // An error reply nested that deep still gives the status's error.
    http->set([&](const http::HttpRequest&) { return http::HttpResponse{500, errorBody}; });
    // With status 500 the unreadable body must not hide the failure: the caller still gets the
    // error type that belongs to the service, REST or auth.
    EXPECT_THROW(c->selectNow("app_config", {}), RestApiError);
    EXPECT_THROW(c->signInWithPassword("a@b.de", "pw"), AuthApiError);
    // The depth of real replies passes.
    Json deep = Json::array();
    // Starting from one empty array, a hundred wraps give 101 levels, which must pass the limit
    // and come back unchanged.
    for (int i = 0; i < 100; ++i) deep = Json::array({deep});
    http->set([&](const http::HttpRequest&) { return http::HttpResponse{200, dumpJson(deep)}; });
    EXPECT_EQ(c->selectNow("app_config", {}), deep);
}

// A 401, 403 or 404 on logout means there is no session left to end, so the client clears its own
// just as after 204. A 500 leaves that open, so signOut throws and the user stays signed in.
TEST(BackendClient, SignOutClearsOnGoneSessionAndKeepsItOnOtherFailures) {
    for (int status : {204, 401, 403, 404, 500}) {
        auto http = std::make_shared<FakeHttp>();
        auto c = makeClient(http);
        // Sign-in works for every status in the list; only the logout request gets the status
        // under test.
        http->set([&](const http::HttpRequest& r) {
            if (pathIs(r, "POST", "/auth/v1/token")) return http::HttpResponse{200, tokenReply("u1", "a@b.de")};
            return http::HttpResponse{status, ""};
        });
        c->signInWithPassword("a@b.de", "pw");
        if (status == 500) {
            EXPECT_THROW(c->signOut(), AuthApiError);
            EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
        } else {
            c->signOut();
            EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated) << status;
        }
        auto last = http->sent().back();
        // The request ends the session on this device only (scope=local) and still carries the
        // user's token, so it must be sent before the local session is cleared.
        EXPECT_EQ(last.url, "http://127.0.0.1:9/auth/v1/logout?scope=local");
        EXPECT_EQ(last.headers[1].second, "Bearer acc-1");
    }
}

// A request still queued for the worker pool when its client goes fails,
// without reaching the client or sending anything; one under way holds the
// client until it ends.
TEST(BackendClient, ARequestQueuedWhenTheClientGoesFailsWithoutSending) {
    auto http = std::make_shared<FakeHttp>();
    http->set([](const http::HttpRequest&) { return http::HttpResponse{200, "[]"}; });
    // This pool is shared by the whole process, so the blockers have to be released and awaited
    // before the test ends.
    auto& pool = async::WorkerPool::shared();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<async::Future<void>> blockers;
    // One blocker per thread occupies the whole pool, so the two requests made below can only
    // queue. Each task holds its own copy of the shared future, which lets a single set_value free
    // them all.
    for (std::size_t i = 0; i < pool.threadCount(); ++i) blockers.push_back(pool.submit([released] { released.wait(); }));
    // Declared outside the block so that the futures outlive the client and can be read after it
    // has gone.
    async::Future<Json> rpc, select;
    {
        auto c = makeClient(http);
        rpc = c->rpc("upsert_game_state", Json::object());
        select = c->select("user_settings", {});
    }  // the client is gone while both wait behind the blockers
    // Must come after the block: released earlier, a worker could start a request while the client
    // still exists, and the test would no longer reach the queued case.
    release.set_value();
    for (auto& b : blockers) b.get();
    EXPECT_THROW(rpc.get(), BackendTransportError);
    EXPECT_THROW(select.get(), BackendTransportError);
    // Both calls would go to an address under /rest/v1/, so finding none there proves that nothing
    // was sent for them.
    for (const auto& r : http->sent()) EXPECT_EQ(r.url.find("/rest/v1/"), std::string::npos) << r.url;
}

// The same expired record leads to three different starts, and only the answer to the refresh
// differs: none, a refusal, or new tokens.
TEST(BackendClient, StoredSessionAtStart) {
    auto expired = [] {
        ClientSession s;
        s.accessToken = "old";
        s.refreshToken = "r";
        s.expiresIn = 3600;
        s.expiresAt = 1000;  // long past
        s.user = Json{{"id", "u1"}, {"email", "a@b.de"}};
        return s.toStored();
    };
    {  // offline: refresh fails, the session stays stored
        auto store = std::make_shared<MemorySessionStore>();
        // The record has to be stored before makeClient, because the client reads it as it starts
        // up and makeClient waits for that.
        store->save(SESSION_KEY, expired());
        // A transport with no handler throws on each request, which stands for being offline.
        auto c = makeClient(std::make_shared<FakeHttp>(), store);
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::RefreshFailed);
        // The session is not offered to callers while its refresh has failed, yet the record stays
        // so that a later attempt can still use it.
        EXPECT_FALSE(c->currentSession());
        EXPECT_TRUE(store->load(SESSION_KEY));
    }
    {  // refresh token rejected: the stored session is removed
        auto store = std::make_shared<MemorySessionStore>();
        store->save(SESSION_KEY, expired());
        auto http = std::make_shared<FakeHttp>();
        http->set([](const http::HttpRequest&) {
            return http::HttpResponse{400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"};
        });
        auto c = makeClient(http, store);
        // The server's refusal is final, unlike a lost connection, so the status is
        // NotAuthenticated and not RefreshFailed.
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
        EXPECT_FALSE(store->load(SESSION_KEY));
    }
    {  // refreshed at start
        auto store = std::make_shared<MemorySessionStore>();
        store->save(SESSION_KEY, expired());
        auto http = std::make_shared<FakeHttp>();
        http->set([](const http::HttpRequest&) { return http::HttpResponse{200, tokenReply("u1", "a@b.de", 3600, "new")}; });
        auto c = makeClient(http, store);
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
        EXPECT_EQ(c->currentAccessToken(), "new");
        // The refreshed token must also reach the store; otherwise the next start would try again
        // with the old record.
        EXPECT_NE(store->load(SESSION_KEY)->find("new"), std::string::npos);
    }
}

// Goes through the three results of a sign-up: refused on the device, waiting for confirmation,
// and signed in at once. Which of the last two applies depends on whether the reply carries
// tokens.
TEST(AccountOperations, SignUpOutcomesAndReservedDomain) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    AccountOperations ops(c);
    // The blanks around the address must not get it past the check on the reserved guest domain.
    auto r = ops.signUpEmail("  X@" + std::string(domain::ANON_EMAIL_DOMAIN) + " ", "pw-secret", std::nullopt);
    // Stops the test here on a wrong result, because std::get below would throw on the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<domain::Failure>(r));
    EXPECT_EQ(std::get<domain::Failure>(r).message, "email_domain_reserved");
    EXPECT_TRUE(http->sent().empty());

    std::string sentBody;
    http->set([&](const http::HttpRequest& req) {
        sentBody = req.body;
        // A bare user without tokens means the address still has to be confirmed.
        return http::HttpResponse{200, R"({"id":"u9","email":"new@b.de"})"};
    });
    auto pending = ops.signUpEmail("new@b.de", "pw-secret", std::nullopt);
    ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(pending));
    EXPECT_EQ(std::get<domain::ConfirmationPending>(std::get<domain::Success<domain::SignUpOutcome>>(pending).value).email,
              "new@b.de");
    // With no display name the data key is left out altogether instead of being sent empty.
    EXPECT_EQ(sentBody.find("\"data\""), std::string::npos);
    // The sign-up takes part in a PKCE flow, so the body names the method by which the challenge
    // was derived.
    EXPECT_NE(sentBody.find("\"code_challenge_method\":\"s256\""), std::string::npos);

    http->set([&](const http::HttpRequest& req) {
        sentBody = req.body;
        std::string reply = tokenReply("u9", "new@b.de");
        // Replacing zero characters is an insertion: the name goes into the user object just
        // before app_metadata, since tokenReply has no parameter for it.
        reply.replace(reply.find("\"app_metadata\""), 0, "\"user_metadata\":{\"name\":\"Ada\"},");
        return http::HttpResponse{200, reply};
    });
    auto in = ops.signUpEmail("new@b.de", "pw-secret", std::string("Ada"));
    auto& outcome = std::get<domain::Success<domain::SignUpOutcome>>(in).value;
    auto& profile = std::get<domain::SignedIn>(outcome).profile;
    EXPECT_EQ(profile.displayName, "Ada");
    // The reply holds no locale, so this is the default.
    EXPECT_EQ(profile.locale, "de");
    EXPECT_NE(sentBody.find("\"data\":{\"name\":\"Ada\"}"), std::string::npos);
}

// An unknown provider such as github, and a user without app_metadata, both count as EMAIL, so
// mapping never fails on a provider it does not know.
TEST(AccountOperations, ProviderAndProfileMapping) {
    struct Case { Json meta; domain::AuthProvider want; };
    for (auto k : {Case{Json{{"provider", "apple"}}, domain::AuthProvider::APPLE},
                   Case{Json{{"provider", "google"}}, domain::AuthProvider::GOOGLE},
                   Case{Json{{"provider", "github"}}, domain::AuthProvider::EMAIL}, Case{Json(), domain::AuthProvider::EMAIL}}) {
        Json user = {{"id", "u"}};
        // The null entry stands for a user that lacks the key entirely, not for one whose key is
        // null.
        if (!k.meta.is_null()) user["app_metadata"] = k.meta;
        EXPECT_EQ(providerOf(user), k.want) << user.dump();
    }
    auto p = toProfile(Json{{"id", "u"}, {"user_metadata", {{"locale", "en"}, {"name", 7}}}});
    EXPECT_EQ(p.locale, "en");
    // Metadata is free-form, so a name stored as the number 7 has to become the text 7 instead of
    // failing the profile.
    EXPECT_EQ(p.displayName, "7");
}

// A listener prepares for sign-out in beforeSignOut, so when the sign-out fails it must hear
// signOutAborted exactly once to undo that. Here the listener's own future fails and the transport
// is offline as well.
TEST(AccountOperations, SignOutFailureTellsTheListener) {
    struct Listener : SignOutListener {
        async::Future<void> beforeSignOut(bool) override {
            ++before;
            async::Promise<void> p;
            // The promise is settled before its future is returned, so signOut has nothing to wait
            // for.
            p.setError(std::make_exception_ptr(std::runtime_error("upload failed")));
            return p.future();
        }
        void signOutAborted() override { ++aborted; }
        int before = 0, aborted = 0;
    };
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    http->set([](const http::HttpRequest&) { return http::HttpResponse{200, tokenReply("u1", "a@b.de")}; });
    c->signInWithPassword("a@b.de", "pw");
    // Has to follow the sign-in, which needs the handler. An empty handler makes the next request
    // throw a TransportError.
    http->set(nullptr);  // offline
    AccountOperations ops(c);
    auto l = std::make_shared<Listener>();
    auto r = ops.signOut(l);
    EXPECT_TRUE(std::holds_alternative<domain::Failure>(r));
    EXPECT_EQ(l->before, 1);
    EXPECT_EQ(l->aborted, 1);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
}

// startOAuth puts a state into the address, and completeOAuth accepts only a callback that brings
// the same one back.
TEST(AccountOperations, BrowserSignInNeedsTheStateItSent) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    AccountOperations ops(c);
    auto start = ops.startOAuth(domain::AuthProvider::GOOGLE, defaultOAuthRedirect);
    std::string url = std::get<domain::Success<std::string>>(start).value;
    // rfind with position 0 is a starts-with test; the state itself changes, so only the part
    // before it can be compared. The redirect is encoded strictly, with even the hyphen as %2D.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/auth/v1/authorize?provider=google&redirect_to=zentavo%3A%2F%2Fauth%2Dcallback&state=", 0), 0u)
        << url;
    // Seven is the length of "&state=", so this takes the rest of the address as the state.
    std::string state = url.substr(url.find("&state=") + 7);
    EXPECT_EQ(std::get<domain::Failure>(ops.startOAuth(domain::AuthProvider::PROTON, "x")).message,
              "Provider PROTON is not browser-OAuth — use the dedicated flow.");

    http->set([](const http::HttpRequest& r) {
        // The user lookup must use the token from the fragment. The callback below also has
        // access_token=query before the #, which has to lose.
        EXPECT_EQ(r.headers[1].second, "Bearer frag");
        return http::HttpResponse{200, R"({"id":"u5","email":"g@b.de"})"};
    });
    auto forged = ops.completeOAuth("zentavo://auth-callback#access_token=frag&refresh_token=r");
    EXPECT_EQ(std::get<domain::Failure>(forged).message, "OAuth callback state does not match");
    // A callback without the state is turned down before its token is used for a request. The
    // pending state survives this, since the next callback succeeds with it.
    EXPECT_TRUE(http->sent().empty());
    auto ok = ops.completeOAuth("zentavo://auth-callback?access_token=query#access_token=frag&state=" + state);
    EXPECT_EQ(std::get<domain::Success<domain::UserProfile>>(ok).value.id, "u5");
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    // A state is good for one callback only.
    EXPECT_TRUE(std::holds_alternative<domain::Failure>(
        ops.completeOAuth("zentavo://auth-callback#access_token=frag&state=" + state)));
}

// A guest's address is made up by the app, so the list shows its email identity without one.
TEST(AccountOperations, LinkedIdentitiesHideGuestAddresses) {
    auto http = std::make_shared<FakeHttp>();
    auto c = makeClient(http);
    std::string guest = "g1@" + std::string(domain::ANON_EMAIL_DOMAIN);
    http->set([&](const http::HttpRequest&) {
        Json reply = parseJson(tokenReply("u1", guest));
        // The three entries cover one rule each: a guest address, an identity_id beside the id,
        // and a phone number in place of an email.
        reply["user"]["identities"] = Json::array(
            {Json{{"id", "i1"}, {"provider", "email"}, {"identity_data", {{"email", guest}}}},
             Json{{"id", "i2"}, {"identity_id", "g-2"}, {"provider", "google"}, {"identity_data", {{"email", "a@g.com"}}}},
             Json{{"id", "i3"}, {"provider", "phone"}, {"identity_data", {{"phone", "+4912"}}}}});
        return http::HttpResponse{200, reply.dump()};
    });
    c->signInWithPassword(guest, "pw");
    auto ids = AccountOperations(c).linkedIdentities();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], (domain::LinkedIdentity{"i1", "email", std::nullopt}));
    // identity_id is preferred over id when present; the other two entries fall back to id.
    EXPECT_EQ(ids[1], (domain::LinkedIdentity{"g-2", "google", "a@g.com"}));
    EXPECT_EQ(ids[2], (domain::LinkedIdentity{"i3", "phone", "+4912"}));
}

}  // namespace
}  // namespace palomir::trainer::data::auth

namespace palomir::trainer::data::auth {
namespace {

// Linking continues in the browser: the address goes to the opener; with no
// opener (or one that refuses it) the link fails instead of reporting success.
TEST(BackendClientLink, TheLinkingAddressGoesToTheBrowserOrTheLinkFails) {
    auto http = std::make_shared<testing_auth::FakeHttp>();
    // The token path signs the user in; whatever else is asked, the linking call included, gets
    // the address to open.
    http->set([](const http::HttpRequest& r) {
        if (testing_auth::pathIs(r, "POST", "/auth/v1/token"))
            return http::HttpResponse{200, testing_auth::tokenReply("u1", "a@b.de")};
        return http::HttpResponse{200, R"({"url":"https://accounts.example.org/authorize?x=1"})"};
    });
    struct Case { bool opener; bool refuses; bool ok; };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        std::vector<std::string> opened;
        BackendClientOptions o;
        o.http = http;
        o.store = std::make_shared<MemorySessionStore>();
        // Without an opener the option stays empty, which the client has to treat as a failed
        // link.
        if (c.opener)
            o.openLink = [&, refuses = c.refuses](const std::string& url) {
                // Throws before the address is noted, so a refusing opener leaves the list empty
                // and the link must report Failure, not pass the exception on.
                if (refuses) throw std::invalid_argument("not a web address");
                opened.push_back(url);
            };
        // Built by hand because makeClient offers no way to pass openLink; the wait that follows
        // is the one makeClient would do.
        auto client = std::make_shared<SupabaseBackendClient>(SupabaseConfig{"http://127.0.0.1:9", "anon-key"}, o);
        sitzungGeladenNow(*client, 2000);
        client->signInWithPassword("a@b.de", "secret123");
        auto r = AccountOperations(client).linkOAuthIdentity(domain::AuthProvider::GOOGLE);
        EXPECT_EQ(std::holds_alternative<domain::Success<std::monostate>>(r), c.ok) << c.opener << c.refuses;
        EXPECT_EQ(opened, c.ok ? std::vector<std::string>{"https://accounts.example.org/authorize?x=1"}
                               : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace palomir::trainer::data::auth
