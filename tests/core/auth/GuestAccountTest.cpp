/*
 * Checks the life of a guest account: creating it, keeping its credentials on the device, signing
 * in again with them, and turning it into a regular account with a real address. Env joins the
 * service to a fake transport and a store in memory; tests script the replies, call the service
 * and look at both the result and what is left in the store. The stored record is the only way
 * back into a guest account, so many cases ask whether it survived. The last tests cover the
 * helpers for stored values, results, page links and callback parameters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/GuestAccountService.h"
#include "core/data/auth/PasswordPageLink.h"
#include "core/data/auth/OAuthCallback.h"
#include "tests/core/auth/FakeHttp.h"

namespace palomir::trainer::data::auth {
namespace {

using testing_auth::FakeHttp;
using testing_auth::makeClient;
using testing_auth::MemoryGuestStore;
using testing_auth::pathIs;
using testing_auth::tokenReply;

const std::string GUEST = "g1@" + std::string(domain::ANON_EMAIL_DOMAIN);
// Twenty characters; the reply table below shows that a password of nineteen is turned down.
const std::string PASSWORD20 = "abcdefghijklmnopqrst";

// extra is placed right before the closing brace, so it has to begin with its own comma.
std::string createReply(const std::string& extra = "") {
    return "{\"email\":\"" + GUEST + "\",\"password\":\"" + PASSWORD20 + "\",\"account_number\":\"A-1\"" + extra + "}";
}

// Members are built in the order they are declared: the client needs http, and the service needs
// client and store. The service's callback holds this, so an Env must stay where it was built.
struct Env {
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    std::shared_ptr<SupabaseBackendClient> client = makeClient(http);
    std::shared_ptr<MemoryGuestStore> store = std::make_shared<MemoryGuestStore>();
    std::optional<std::string> owner;
    // The owner is read each time the service asks, so a test can set it after construction.
    GuestAccountService service{client, store, [this] { return async::readyFuture(owner); },
                                {std::chrono::milliseconds(1), std::chrono::milliseconds(1), std::chrono::milliseconds(1)}};
};

// Maps the replies of the creation call to results. With 503 the body decides: disabled wins over
// busy when both appear, and the match is case-sensitive, so ANON_SIGNUP_BUSY is a plain
// create_http_503. With 429 the body does not matter. A 200 still fails if the password has 19
// characters, the address is outside the guest domain, the account number is blank, or the body is
// not a JSON object.
TEST(GuestCreate, ReplyTable) {
    struct Case { int status; std::string body; GuestAccountResult want; };
    std::vector<Case> cases = {
        {503, "anon_signup_disabled anon_signup_busy", guest::Disabled{}},
        {503, "{\"error\":\"anon_signup_busy\"}", guest::RateLimited{}},
        {503, "ANON_SIGNUP_BUSY", guest::Failed{"create_http_503"}},
        {503, "", guest::Failed{"create_http_503"}},
        {429, "whatever", guest::RateLimited{}},
        {404, "", guest::Failed{"create_http_404"}},
        {500, "", guest::Failed{"create_http_500"}},
        {200, "{\"email\":\"" + GUEST + "\",\"password\":\"abcdefghijklmnopqrs\",\"account_number\":\"A\"}",
         guest::Failed{"create_bad_response"}},
        {200, "{\"email\":\"x@b.de\",\"password\":\"" + PASSWORD20 + "\",\"account_number\":\"A\"}",
         guest::Failed{"create_bad_response"}},
        {200, "{\"email\":\"" + GUEST + "\",\"password\":\"" + PASSWORD20 + "\",\"account_number\":\" \"}",
         guest::Failed{"create_bad_response"}},
        {200, "[1]", guest::Failed{"create_bad_response"}},
        {200, "not json", guest::Failed{"create_bad_response"}},
    };
    for (const auto& k : cases) {
        Env e;
        e.http->set([&](const http::HttpRequest&) { return http::HttpResponse{k.status, k.body}; });
        auto got = e.service.anlegen(AnlageZweck::COMMUNITY);
        ASSERT_TRUE(std::holds_alternative<anlage::Fehler>(got)) << k.status << " " << k.body;
        EXPECT_EQ(std::get<anlage::Fehler>(got).ergebnis, k.want) << k.status << " " << k.body;
        // A failed creation must leave no record, or a later start would try to sign in with
        // credentials that do not work.
        EXPECT_FALSE(e.store->value) << k.body;
    }
    // No handler is set, so the request fails in the transport and not with a status.
    Env offline;
    EXPECT_EQ(std::get<anlage::Fehler>(offline.service.anlegen(AnlageZweck::COMMUNITY)).ergebnis,
              GuestAccountResult{guest::Failed{"network"}});
}

// The flag counts only as JSON true or as the text true in any case. The number 1, null, an object
// or a missing key mean false, and none of them makes the creation fail.
TEST(GuestCreate, RecoveredFlagAndStoredRecord) {
    struct Case { std::string extra; bool want; };
    for (auto k : {Case{",\"recovered\":true", true}, Case{",\"recovered\":\"TRUE\"", true},
                   Case{",\"recovered\":1", false}, Case{",\"recovered\":null", false},
                   Case{",\"recovered\":{}", false}, Case{"", false}}) {
        Env e;
        http::HttpRequest seen;
        e.http->set([&](const http::HttpRequest& r) {
            // Copies the request out so that it can be checked after the call has returned.
            seen = r;
            return http::HttpResponse{201, createReply(k.extra)};
        });
        auto got = e.service.anlegen(AnlageZweck::COMMUNITY);
        ASSERT_TRUE(std::holds_alternative<anlage::Ok>(got)) << k.extra;
        EXPECT_EQ(std::get<anlage::Ok>(got).wiedergefunden, k.want) << k.extra;
        EXPECT_EQ(seen.body, "{\"purpose\":\"community\"}");
        EXPECT_EQ(seen.timeout, std::chrono::milliseconds(30000));
        // Creation happens before there is a user, so the public key is the bearer token.
        EXPECT_EQ(seen.headers[1].second, "Bearer anon-key");
        auto stored = StoredGuest::decode(*e.store->value);
        EXPECT_EQ(stored.v, 1);
        // The creation reply has no user id; it is filled in after the first sign-in.
        EXPECT_EQ(stored.userId, std::nullopt);
    }
    Env broken;
    // The server's reply is good here, but the guest cannot be kept. That counts as a failure,
    // since nobody could sign in to the account later.
    broken.store->dropWrites = true;
    broken.http->set([&](const http::HttpRequest&) { return http::HttpResponse{200, createReply()}; });
    EXPECT_EQ(std::get<anlage::Fehler>(broken.service.anlegen(AnlageZweck::COMMUNITY)).ergebnis,
              GuestAccountResult{guest::Failed{"credential_store_failed"}});
}

// The error code is compared ignoring case. The message text serves as a second sign of refused
// credentials, but only together with status 400; the same text with 401 does not count.
TEST(GuestSignIn, Classifiers) {
    EXPECT_TRUE(istAbgelehnt(AuthApiError("INVALID_CREDENTIALS", "", 400)));
    EXPECT_TRUE(istAbgelehnt(AuthApiError("other", "Invalid login credentials", 400)));
    EXPECT_FALSE(istAbgelehnt(AuthApiError("other", "Invalid login credentials", 401)));
    EXPECT_TRUE(istGedrosselt(AuthApiError("x", "", 429)));
    // The code is lower-cased and stripped of characters such as the hyphen and the exclamation
    // mark, while the underscore stays.
    EXPECT_EQ(code(AuthApiError("Email-Not_Confirmed!", "", 400)), "emailnot_confirmed");
    // Cut to 40 characters, so 50 in give 40 out.
    EXPECT_EQ(code(AuthApiError(std::string(50, 'A'), "", 400)), std::string(40, 'a'));
    // Nothing is left of "!!", so the status takes its place.
    EXPECT_EQ(code(AuthApiError("!!", "", 422)), "http_422");
}

TEST(GuestProvisioning, CreatesSignsInAndRecordsTheUserId) {
    Env e;
    e.http->set([&](const http::HttpRequest& r) {
        if (pathIs(r, "POST", "/functions/v1/create-anon-account")) return http::HttpResponse{200, createReply()};
        if (pathIs(r, "POST", "/auth/v1/token")) return http::HttpResponse{200, tokenReply("u-g", GUEST)};
        // Any other path gets 404, so an unexpected request cannot pass for a successful sign-in.
        return http::HttpResponse{404, ""};
    });
    EXPECT_EQ(e.service.kontoBereitstellen(AnlageZweck::COMMUNITY), GuestAccountResult{guest::CreatedGuest{}});
    // The id comes from the sign-in reply and is written back into the record made during
    // creation.
    EXPECT_EQ(StoredGuest::decode(*e.store->value).userId, "u-g");
    // Signed in now: nothing more is created.
    EXPECT_EQ(e.service.kontoBereitstellen(AnlageZweck::COMMUNITY), GuestAccountResult{guest::AlreadySignedIn{}});
    EXPECT_EQ(e.service.resumeStoredGuestNow(), GuestAccountResult{guest::AlreadySignedIn{}});
}

TEST(GuestProvisioning, OwnerStoreAndRefusalCases) {
    {  // progress owned by an account, nothing stored
        Env e;
        // The progress on this device belongs to an account, so a new guest must not take it over;
        // the service says so without sending a request.
        e.owner = "someone";
        EXPECT_EQ(e.service.kontoBereitstellen(AnlageZweck::COMMUNITY), GuestAccountResult{guest::OtherAccountOnDevice{}});
        EXPECT_TRUE(e.http->sent().empty());
    }
    {  // unreadable store
        Env e;
        // The marker means that the store could not be read, which is not the same as being empty.
        // Creating a guest now could replace one that is still there, so both calls stop with an
        // error.
        e.store->value = std::string(GUEST_STORE_UNAVAILABLE);
        EXPECT_FALSE(e.service.hasStoredGuest());
        EXPECT_EQ(e.service.kontoBereitstellen(AnlageZweck::COMMUNITY),
                  GuestAccountResult{guest::Failed{"credential_store_unavailable"}});
        EXPECT_EQ(e.service.resumeStoredGuestNow(), GuestAccountResult{guest::Failed{"credential_store_unavailable"}});
    }
    {  // stored guest refused, no owner: forgotten and a new one made
        Env e;
        // A record from an earlier guest, whose address differs from the new one only before the
        // @.
        StoredGuest old{1, "old@" + std::string(domain::ANON_EMAIL_DOMAIN), PASSWORD20, "A-0", std::nullopt, "x"};
        e.store->value = old.encode();
        e.http->set([&](const http::HttpRequest& r) {
            if (pathIs(r, "POST", "/functions/v1/create-anon-account")) return http::HttpResponse{200, createReply()};
            // The sign-in body tells the two guests apart: the old one is refused and the new one
            // let in.
            if (r.body.find("old@") != std::string::npos)
                return http::HttpResponse{400, R"({"error_code":"invalid_credentials","msg":"Invalid login credentials"})"};
            return http::HttpResponse{200, tokenReply("u-new", GUEST)};
        });
        EXPECT_EQ(e.service.kontoBereitstellen(AnlageZweck::COMMUNITY), GuestAccountResult{guest::CreatedGuest{}});
        // The refused record has been replaced, not kept beside the new one.
        EXPECT_EQ(StoredGuest::decode(*e.store->value).email, GUEST);
    }
    {  // resume: refused credentials clear the store
        Env e;
        e.store->value = StoredGuest{1, GUEST, PASSWORD20, "A", std::nullopt, "x"}.encode();
        e.http->set([&](const http::HttpRequest&) {
            return http::HttpResponse{400, R"({"error_code":"invalid_credentials","msg":"Invalid login credentials"})"};
        });
        EXPECT_EQ(e.service.resumeStoredGuestNow(), GuestAccountResult{guest::CredentialsRejected{}});
        EXPECT_FALSE(e.store->value);
        // Once the record is gone, a second resume ends with NoStoredGuest and does not repeat the
        // refusal.
        EXPECT_EQ(e.service.resumeStoredGuestNow(), GuestAccountResult{guest::NoStoredGuest{}});
    }
}

// Two callers at the same moment must share one guest. The second waits for the first and then
// finds the session it made.
TEST(GuestProvisioning, ConcurrentCallsCreateOneGuest) {
    Env e;
    // Atomic because the handler may run on a worker thread while the test thread reads the count.
    std::atomic<int> creates{0};
    e.http->set([&](const http::HttpRequest& r) {
        if (pathIs(r, "POST", "/functions/v1/create-anon-account")) {
            ++creates;
            // Holds the first creation open long enough for the second call to arrive while it is
            // running.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return http::HttpResponse{200, createReply()};
        }
        return http::HttpResponse{200, tokenReply("u-g", GUEST)};
    });
    GuestAccountManager manager(e.client, e.store, [] { return async::readyFuture(std::optional<std::string>{}); });
    // Both calls are started before either result is awaited; waiting in between would run them
    // one after the other and prove nothing.
    auto a = manager.ensureAccountFor(AnlageZweck::COMMUNITY);
    auto b = manager.ensureAccountFor(AnlageZweck::COMMUNITY);
    std::vector<GuestAccountResult> got = {a.get(), b.get()};
    EXPECT_EQ(creates.load(), 1);
    EXPECT_EQ(got[0], GuestAccountResult{guest::CreatedGuest{}});
    EXPECT_EQ(got[1], GuestAccountResult{guest::AlreadySignedIn{}});
}

TEST(GuestHooks, DeletedAccountAndObserver) {
    Env e;
    e.store->value = StoredGuest{1, GUEST, PASSWORD20, "A", std::string("u-g"), "x"}.encode();
    // Neither the id nor the address matches the stored guest, so the record stays.
    e.service.anschliessen("other", std::string("x@b.de"));
    EXPECT_TRUE(e.store->value);
    std::string upper = GUEST;
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The address alone is enough to match, in any case, even though the id differs.
    e.service.anschliessen("other", upper);
    EXPECT_FALSE(e.store->value);

    e.store->value = StoredGuest{1, GUEST, PASSWORD20, "A", std::string("u-g"), "x"}.encode();
    domain::UserProfile guestProfile;
    guestProfile.id = "u-g";
    guestProfile.email = GUEST;
    // Being signed in under the guest address is the normal state and must not cost the record.
    e.service.beobachteWert(domain::Authenticated{guestProfile});
    EXPECT_TRUE(e.store->value);
    // The same user id with an ordinary address means the guest has become a regular account, so
    // the stored guest credentials have served their purpose.
    guestProfile.email = "real@b.de";
    e.service.beobachteWert(domain::Authenticated{guestProfile});
    EXPECT_FALSE(e.store->value);
}

// Signs the client in as the guest, then answers the secure call with `reply`.
struct SecureEnv : Env {
    // secureReply gets the attempt number, counted from 0, so a test can answer the first call
    // differently from the retry.
    explicit SecureEnv(std::function<http::HttpResponse(int attempt)> secureReply) {
        http->set([this, secureReply](const http::HttpRequest& r) {
            if (pathIs(r, "POST", "/functions/v1/secure-guest-account")) return secureReply(secureCalls++);
            // A refresh is told from a password sign-in by its URL, because both use the same
            // path. Its token is named refreshed and the counter goes up.
            if (pathIs(r, "POST", "/auth/v1/token") && r.url.find("refresh_token") != std::string::npos) {
                ++refreshes;
                return http::HttpResponse{200, tokenReply("u-g", GUEST, 3600, "refreshed")};
            }
            // Everything else is answered as a sign-in of the same user; the address in the body
            // decides whether the guest or the secured account comes back.
            return http::HttpResponse{200, tokenReply("u-g", r.body.find("real@") != std::string::npos ? "real@b.de" : GUEST)};
        });
        // Needs the handler above, so it has to come after http->set.
        client->signInWithPassword(GUEST, PASSWORD20);
        store->value = StoredGuest{1, GUEST, PASSWORD20, "A", std::string("u-g"), "x"}.encode();
    }
    int secureCalls = 0;
    int refreshes = 0;
};

// Unusable input is refused on the device. The count of secure calls at the end shows that no row
// got as far as the server.
TEST(GuestSecuring, LocalChecks) {
    SecureEnv e([](int) { return http::HttpResponse{200, ""}; });
    // 2 + 249 + 3 = 254 characters, the longest address accepted; one more letter makes it
    // invalid.
    std::string domain254 = "a@" + std::string(249, 'b') + ".de";  // 254 characters
    struct Case { std::string email, password; SecureGuestResult want; };
    // Whitespace includes the no-break space, written as two UTF-8 bytes. Its literal is split in
    // two because the b after \xA0 would otherwise be read as another hex digit. An address in the
    // guest domain is refused as well, and so are passwords of 7 characters or of 73.
    std::vector<Case> cases = {
        {"a b@c.de", "password1", secure::InvalidEmail{}},
        {"a\xC2\xA0" "b@c.de", "password1", secure::InvalidEmail{}},
        {"@c.de", "password1", secure::InvalidEmail{}},
        {"a@b@c.de", "password1", secure::InvalidEmail{}},
        {"a@b.", "password1", secure::InvalidEmail{}},
        {"a@.bc", "password1", secure::InvalidEmail{}},
        {"a@bc", "password1", secure::InvalidEmail{}},
        {domain254 + "e", "password1", secure::InvalidEmail{}},
        {"X" + GUEST, "password1", secure::InvalidEmail{}},
        {"a@b.c", "1234567", secure::WeakPassword{}},
        {"a@b.c", std::string(73, 'x'), secure::WeakPassword{}},
    };
    std::string threeByte;
    // The upper limit counts bytes and not characters: 25 signs of three bytes make 75, which is
    // over 72. Dropping one sign leaves 24 x 3 = 72, which passes.
    for (int i = 0; i < 25; ++i) threeByte += "\xE2\x82\xAC";
    cases.push_back({"a@b.c", threeByte, secure::WeakPassword{}});
    for (const auto& k : cases)
        EXPECT_EQ(e.service.secureGuestAccountNow(k.email, k.password), k.want) << k.email << " / " << k.password;
    EXPECT_EQ(e.secureCalls, 0);
    EXPECT_TRUE(isAcceptableSecureEmail(domain254));
    EXPECT_TRUE(isAcceptableSecurePassword(std::string(72, 'x')));
    EXPECT_TRUE(isAcceptableSecurePassword(threeByte.substr(3)));
}

// A known error code decides the result, in upper or lower case; without one the status is used,
// as in secure_http_409. A 429 is rate_limited whatever the body says. A 201 is a failure here,
// although creating a guest accepts it.
TEST(GuestSecuring, ReplyTable) {
    struct Case { int status; std::string body; SecureGuestResult want; };
    std::vector<Case> cases = {
        {400, R"({"error":"invalid_email"})", secure::InvalidEmail{}},
        {400, R"({"error":"reserved_domain"})", secure::InvalidEmail{}},
        {400, R"({"error":"weak_password"})", secure::WeakPassword{}},
        {409, R"({"error":"EMAIL_EXISTS"})", secure::EmailTaken{}},
        {409, R"({"error":"not_a_guest"})", secure::NotGuest{}},
        {409, R"({"error":"confirmation_required"})", secure::Failed{"confirmation_required"}},
        {409, "", secure::Failed{"secure_http_409"}},
        {429, "x", secure::Failed{"rate_limited"}},
        {502, R"({"error":"secure_failed"})", secure::Failed{"secure_failed"}},
        {502, "", secure::Failed{"secure_http_502"}},
        {201, "{}", secure::Failed{"secure_http_201"}},
    };
    for (const auto& k : cases) {
        SecureEnv e([&](int) { return http::HttpResponse{k.status, k.body}; });
        // The blanks around the address have to be trimmed before the check, since whitespace
        // inside an address makes it invalid.
        EXPECT_EQ(e.service.secureGuestAccountNow(" real@b.de ", "password1"), k.want) << k.status << k.body;
        EXPECT_TRUE(e.store->value) << "a failed securing keeps the stored guest";
    }
}

TEST(GuestSecuring, SuccessRetryAndLostReply) {
    {  // 401 then 200: one forced refresh, then signed in under the new address
        // The body of the 200 is not JSON, so success is judged by the status alone.
        SecureEnv e([](int attempt) { return http::HttpResponse{attempt == 0 ? 401 : 200, "not json"}; });
        EXPECT_EQ(e.service.secureGuestAccountNow(" real@b.de ", "password1"), SecureGuestResult{secure::Secured{}});
        EXPECT_EQ(e.refreshes, 1);
        // The guest credentials no longer apply once the account has a new address and password,
        // so the record goes.
        EXPECT_FALSE(e.store->value);
        EXPECT_EQ(e.client->currentUser()->email, "real@b.de");
    }
    {
        // A second 401 after the refresh ends the attempt, so a lasting refusal cannot loop.
        SecureEnv e([](int) { return http::HttpResponse{401, ""}; });
        EXPECT_EQ(e.service.secureGuestAccountNow("real@b.de", "password1"),
                  SecureGuestResult{secure::Failed{"secure_unauthorized"}});
    }
    {  // the reply is lost, but the server did secure the account
        // No reply does not mean nothing happened. The service finds out by signing in with the
        // new credentials; this handler accepts them, so the account counts as secured.
        SecureEnv e([](int) -> http::HttpResponse { throw http::TransportError("POST /functions/v1/secure-guest-account: reset"); });
        EXPECT_EQ(e.service.secureGuestAccountNow("real@b.de", "password1"), SecureGuestResult{secure::Secured{}});
        EXPECT_EQ(e.client->currentUser()->email, "real@b.de");
        EXPECT_FALSE(e.store->value);
    }
    {  // lost reply and the new credentials do not work
        SecureEnv e([](int) -> http::HttpResponse { throw http::TransportError("reset"); });
        // Keeps the handler SecureEnv installed, so that only the sign-in with the new address has
        // to be overridden.
        auto keep = e.http->handler;
        e.http->set([keep](const http::HttpRequest& r) {
            if (pathIs(r, "POST", "/auth/v1/token") && r.body.find("real@") != std::string::npos)
                return http::HttpResponse{400, R"({"error_code":"invalid_credentials"})"};
            return keep(r);
        });
        EXPECT_EQ(e.service.secureGuestAccountNow("real@b.de", "password1"), SecureGuestResult{secure::Failed{"network"}});
        // The failed trial sign-in must leave the guest's session and record untouched, or the
        // guest would lose the account.
        EXPECT_EQ(e.client->currentUser()->email, GUEST);
        EXPECT_TRUE(e.store->value);
    }
}

TEST(StoredGuestRecord, ClassifyAndEncode) {
    struct Case { std::optional<std::string> value; int kind; };  // 0 Leer, 1 NichtLesbar, 2 Da
    // The unavailable marker must match exactly: one trailing blank and the value counts as
    // unusable text. A record may lack v, have another number there, or carry unknown keys, but a
    // missing created_at or a blank email makes it count as empty.
    std::vector<Case> cases = {
        {std::nullopt, 0}, {"", 0}, {"   ", 0}, {"!guest-store-unavailable", 1}, {"!guest-store-unavailable ", 0},
        {R"({"email":"e","password":"p","account_number":"a","created_at":"c"})", 2},
        {R"({"v":7,"email":"e","password":"p","account_number":"a","user_id":null,"created_at":"c","x":1})", 2},
        {R"({"email":"e","password":"p","account_number":"a"})", 0},
        {R"({"email":"  ","password":"p","account_number":"a","created_at":"c"})", 0},
        {"not json", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(static_cast<int>(classifyStoredValue(k.value).index()), k.kind) << k.value.value_or("null");
    StoredGuest g{1, "e@x", "secret-pw", "A-1", std::nullopt, "2026-01-01T00:00:00Z"};
    // Key order is fixed, and a missing user id is written as null instead of being left out.
    EXPECT_EQ(g.encode(),
              R"({"v":1,"email":"e@x","password":"secret-pw","account_number":"A-1","user_id":null,"created_at":"2026-01-01T00:00:00Z"})");
    // The text form leaves out address, password and account number, so a record can be printed
    // without showing the credentials.
    EXPECT_EQ(g.toString(), "StoredGuest(userId=null, createdAt=2026-01-01T00:00:00Z)");
}

// Transient reasons are matched by exact case, and create_http_5 passes on its prefix alone, so
// 5xx codes count for the creation call but not for signin_http_503.
TEST(GuestResults, TransientReasons) {
    for (std::string r : {"network", "session_loading", "session_refresh_failed", "credential_store_unavailable",
                          "create_http_503", "create_http_5"})
        EXPECT_TRUE(isTransient(guest::Failed{r})) << r;
    for (std::string r : {"Network", "CREATE_HTTP_503", "create_http_404", "credential_store_failed", "", "cancelled",
                          "signin_http_503"})
        EXPECT_FALSE(isTransient(guest::Failed{r})) << r;
    EXPECT_TRUE(secure::Failed{"confirmation_required"}.confirmationRequired());
    EXPECT_FALSE(secure::Failed{"Confirmation_required"}.confirmationRequired());
    // Only the kind is printed; the address held in the result stays out of the text.
    EXPECT_EQ(toString(SecureGuestResult{secure::ConfirmationPending{"a@b.de"}}), "ConfirmationPending");
}

// The language is trimmed and lower-cased, IC is mapped to is, and a blank one falls back to de.
TEST(PasswordPage, Links) {
    const auto& link = PasswordPageLink::shared();
    EXPECT_EQ(link.url("DE", std::nullopt), PasswordPageLink::BASE_URL + "?passwort=1&lang=de");
    EXPECT_EQ(link.url(" IC ", std::nullopt), PasswordPageLink::BASE_URL + "?passwort=1&lang=is");
    // A blank address counts as none, so no fragment is added.
    EXPECT_EQ(link.url("  ", std::string("   ")), PasswordPageLink::BASE_URL + "?passwort=1&lang=de");
    // The address goes behind the #, a part that browsers do not send to the server. The plus is
    // encoded as %2B so that it cannot be read as a blank.
    EXPECT_EQ(link.url("en", std::string(" a+b@c.de ")), PasswordPageLink::BASE_URL + "?passwort=1&lang=en#email=a%2Bb%40c.de");
    // Encoding works on UTF-8 bytes, so one umlaut gives two escapes. The characters in the next
    // check stay as they are, the same set as in JavaScript's encodeURIComponent.
    EXPECT_EQ(PasswordPageLink::encodeUriComponent("\xC3\xA4 "), "%C3%A4%20");
    EXPECT_EQ(PasswordPageLink::encodeUriComponent("aZ9-_.!~*'()"), "aZ9-_.!~*'()");
}

TEST(CallbackParams, Parsing) {
    // Query and fragment go into one map with the fragment winning, hence e2. Pairs split at the
    // first equals sign, so k keeps a=b. A plus stays a plus, and entries without a name or
    // without an equals sign are dropped.
    auto p = parseCallbackParams("x://cb?error=e1&error_description=bad%20thing&=skip&novalue&k=a=b#error=e2&plus=a+b");
    EXPECT_EQ(p["error"], "e2");
    EXPECT_EQ(p["error_description"], "bad thing");
    EXPECT_EQ(p["k"], "a=b");
    EXPECT_EQ(p["plus"], "a+b");
    EXPECT_FALSE(p.count("novalue"));
    EXPECT_FALSE(p.count(""));
}

}  // namespace
}  // namespace palomir::trainer::data::auth
