/*
 * Runs the client's account operations against a live backend: sign-up, sign-in, renewal,
 * sign-out, deletion and identities. Tests drive AccountOperations on a client, then compare its
 * result with the client's session status and, in some, with the session store or the database.
 * Where a test needs special server settings it starts a gateway of its own, which has to outlive
 * the requests made through it. Tests about restarts hand one MemorySessionStore to two clients in
 * turn.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/data/auth/AccountOperations.h"
#include "tests/backend/client/ClientSupport.h"

namespace palomir::trainer::data::auth {
namespace {

using namespace testing;
using brevanto::testing::BackendInstance;

// Signs up on `c` and returns the address; fails the test when no session came.
std::string signedUp(const std::shared_ptr<SupabaseBackendClient>& c, const std::string& password = "long-enough-pw-1") {
    std::string email = freshEmail();
    auto up = AccountOperations(c).signUpEmail(email, password, std::nullopt);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The address is returned even after a failure.
    EXPECT_TRUE(ok(up)) << why(up);
    EXPECT_TRUE(c->currentSession().has_value());
    return email;
}

TEST(AccountFlows, SignUpSignInWrongPasswordAndSignOut) {
    auto c = client();
    AccountOperations ops(c);
    std::string email = freshEmail();
    auto up = ops.signUpEmail(email, "long-enough-pw-1", std::string("Ada"));
    ASSERT_TRUE(ok(up)) << why(up);
    auto& outcome = std::get<domain::Success<domain::SignUpOutcome>>(up).value;
    ASSERT_TRUE(std::holds_alternative<domain::SignedIn>(outcome));
    EXPECT_EQ(std::get<domain::SignedIn>(outcome).profile.displayName, std::optional<std::string>("Ada"));
    // Signing out first means the status check after the wrong password shows that the failed
    // attempt opened no session.
    EXPECT_TRUE(ok(ops.signOut(nullptr)));

    auto wrong = ops.signInEmail(email, "not-the-password");
    ASSERT_FALSE(ok(wrong));
    // authErrorOf gives the HTTP status first and the service's error code second; other tests
    // here compare just one of the two.
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(wrong)), std::make_pair(400, std::string("invalid_credentials")));
    EXPECT_EQ(std::get<domain::Failure>(wrong).message, "Invalid login credentials");
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);

    auto in = ops.signInEmail(email, "long-enough-pw-1");
    ASSERT_TRUE(ok(in)) << why(in);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_TRUE(ok(ops.signOut(nullptr)));
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    EXPECT_FALSE(c->currentSession());
}

TEST(AccountFlows, SignUpAwaitingConfirmation) {
    // With auto_confirm off, a sign-up succeeds without a session, so the outcome holds
    // ConfirmationPending instead of SignedIn.
    auto gw = BackendInstance::shared().gatewayWith({{"auto_confirm", false}});
    auto c = clientAt(gw->url());
    AccountOperations ops(c);
    std::string email = freshEmail();
    auto up = ops.signUpEmail(email, "long-enough-pw-1", std::nullopt);
    ASSERT_TRUE(ok(up)) << why(up);
    auto& outcome = std::get<domain::Success<domain::SignUpOutcome>>(up).value;
    ASSERT_TRUE(std::holds_alternative<domain::ConfirmationPending>(outcome));
    EXPECT_EQ(std::get<domain::ConfirmationPending>(outcome).email, email);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    EXPECT_FALSE(c->currentSession());

    // The password is the right one, so the refusal can only come from the unconfirmed address.
    auto in = ops.signInEmail(email, "long-enough-pw-1");
    ASSERT_FALSE(ok(in));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(in)).second, "email_not_confirmed");
}

TEST(AccountFlows, RateLimitedRequestsFailWithTheServiceCode) {
    // One request of each kind per hour. signedUp uses up the sign-up allowance, so the next
    // sign-up gets 429. The token allowance is counted separately: the first sign-in still passes
    // and the second is refused.
    auto gw = BackendInstance::shared().gatewayWith(
        {{"rate_limits", {{"signup", {{"count", 1}, {"window_s", 3600}}}, {"token", {{"count", 1}, {"window_s", 3600}}}}}});
    auto c = clientAt(gw->url());
    AccountOperations ops(c);
    std::string email = signedUp(c);
    ops.signOut(nullptr);

    auto secondSignUp = ops.signUpEmail(freshEmail(), "long-enough-pw-1", std::nullopt);
    ASSERT_FALSE(ok(secondSignUp));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(secondSignUp)), std::make_pair(429, std::string("over_request_rate_limit")));

    EXPECT_TRUE(ok(ops.signInEmail(email, "long-enough-pw-1")));
    ops.signOut(nullptr);
    // Same correct credentials as the sign-in that just passed, so only the limit can make this
    // one fail.
    auto limited = ops.signInEmail(email, "long-enough-pw-1");
    ASSERT_FALSE(ok(limited));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(limited)).first, 429);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
}

TEST(AccountFlows, ShortLivedTokensAreRenewedBeforeTheyExpire) {
    // The token lives 2 s and the test sleeps 4.5 s without calling the client, so a session that
    // is still authenticated afterwards must have been renewed by the client on its own.
    auto gw = BackendInstance::shared().gatewayWith({{"access_token_lifetime_s", 2}});
    auto store = std::make_shared<MemorySessionStore>();
    auto c = clientAt(gw->url(), store);
    signedUp(c);
    // Read before the sleep: the token is needed later to prove that it changed, the id to query
    // the account's own profile row.
    std::string id = c->currentUser()->id;
    std::string firstToken = *c->currentAccessToken();
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));  // two lifetimes

    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_NE(*c->currentAccessToken(), firstToken);
    Json rows = c->selectNow("profiles", {{"select", "id"}, {"id", "eq." + id}});
    ASSERT_TRUE(rows.is_array());
    EXPECT_EQ(rows.size(), 1u);
    // The stored copy follows every renewal.
    EXPECT_EQ(ClientSession::fromStored(*store->load(SESSION_KEY)).accessToken, *c->currentAccessToken());
}

TEST(AccountFlows, StoredSessionIsRefreshedAtStart) {
    auto store = std::make_shared<MemorySessionStore>();
    {
        auto c = client(store);
        signedUp(c);
        auto s = *c->currentSession();
        // s is a copy, so the running client keeps its valid session and only the stored text
        // looks expired. The block then ends, and the next client starts from that text alone.
        s.expiresAt = 1000;  // expired while the program was closed
        store->save(SESSION_KEY, s.toStored());
    }
    auto c = client(store);
    // There is no wait here, so the test relies on the refresh being finished by the time the
    // status is read.
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_GT(c->currentSession()->expiresAt, 1000);
}

TEST(AccountFlows, StoredSessionStartedOfflineIsKept) {
    auto store = std::make_shared<MemorySessionStore>();
    std::string url;
    {
        auto gw = BackendInstance::shared().gatewayWith(nlohmann::json::object());
        url = gw->url();
        // Declared after gw and therefore destroyed before it, so the client is gone before its
        // server stops and cannot replace the expired session saved below.
        auto c = clientAt(url, store);
        signedUp(c);
        auto s = *c->currentSession();
        s.expiresAt = 1000;
        store->save(SESSION_KEY, s.toStored());
    }  // the gateway is gone: nothing answers at its address
    std::string before = *store->load(SESSION_KEY);
    BackendClientOptions o;
    // A short delay lets the 350 ms sleep below cover about three retries.
    o.refreshRetryDelay = std::chrono::milliseconds(100);
    auto c = clientAt(url, store, o);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::RefreshFailed);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // a few retries, all failing
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::RefreshFailed);
    // An unreachable server says nothing about whether the session is still valid, so the stored
    // text must stay exactly as it was, ready for a later start with a connection.
    EXPECT_EQ(store->load(SESSION_KEY), std::optional<std::string>(before));
}

TEST(AccountFlows, SignOutWhenTheServerAlreadyEndedTheSession) {
    auto store = std::make_shared<MemorySessionStore>();
    auto c = client(store);
    signedUp(c);
    // Ends the session behind the client's back. The client still holds its tokens, and signing
    // out must succeed and clear both its state and the store all the same.
    BackendInstance::shared().sql()->value("DELETE FROM auth.sessions WHERE user_id = $1::uuid", {c->currentUser()->id});
    auto out = AccountOperations(c).signOut(nullptr);
    EXPECT_TRUE(ok(out)) << why(out);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    EXPECT_FALSE(store->load(SESSION_KEY));
}

TEST(AccountFlows, DeletionRemovesTheAccountAndSignsOut) {
    auto store = std::make_shared<MemorySessionStore>();
    auto c = client(store);
    std::string email = signedUp(c);
    // Taken now because the client has no current user once the deletion has signed it out.
    std::string id = c->currentUser()->id;
    // Stays empty unless the callback runs, so the ASSERT below tells a missing call from one with
    // wrong values and guards the dereferences after it.
    std::optional<std::pair<std::string, std::optional<std::string>>> told;
    auto del = AccountOperations(c).deleteAccount(nullptr, [&](const std::string& u, const std::optional<std::string>& e) {
        told = std::make_pair(u, e);
    });
    ASSERT_TRUE(ok(del)) << why(del);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->first, id);
    EXPECT_EQ(told->second, std::optional<std::string>(email));
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    EXPECT_FALSE(store->load(SESSION_KEY));
    // Asks the database directly, so the check does not depend on what the client reports.
    EXPECT_EQ(BackendInstance::shared().sql()->count("SELECT count(*) FROM auth.users WHERE id = $1::uuid", {id}), 0);
    EXPECT_FALSE(ok(AccountOperations(c).signInEmail(email, "long-enough-pw-1")));
}

TEST(AccountFlows, IdentitiesListedAndUnlinked) {
    auto c = client();
    std::string email = signedUp(c);
    AccountOperations ops(c);
    auto ids = ops.linkedIdentities();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].provider, "email");
    EXPECT_EQ(ids[0].identifier, std::optional<std::string>(email));

    // The only identity cannot go.
    auto single = ops.unlinkIdentity(ids[0].identityId);
    ASSERT_FALSE(ok(single));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(single)).first, 422);

    // Adds a second identity straight in the database, which spares the test a browser sign-in
    // with the provider.
    BackendInstance::shared().sql()->value(
        "INSERT INTO auth.identities (user_id, provider, identity_data) VALUES ($1::uuid, 'google', "
        "'{\"email\":\"linked@example.com\"}')",
        {c->currentUser()->id});
    c->refreshSession();  // the renewed session carries the current user record
    ids = ops.linkedIdentities();
    ASSERT_EQ(ids.size(), 2u);
    // Searched by provider, so the test does not depend on the order of the list. The iterator
    // points into ids and must be used before ids is assigned again.
    auto emailIdentity = std::find_if(ids.begin(), ids.end(), [](auto& i) { return i.provider == "email"; });
    ASSERT_NE(emailIdentity, ids.end());
    // The same kind of request that got 422 above now passes, because the google identity remains:
    // two before, one after.
    auto unlinked = ops.unlinkIdentity(emailIdentity->identityId);
    ASSERT_TRUE(ok(unlinked)) << why(unlinked);
    ids = ops.linkedIdentities();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].provider, "google");
    EXPECT_EQ(ids[0].identifier, std::optional<std::string>("linked@example.com"));
    EXPECT_FALSE(ok(ops.unlinkIdentity("not-an-identity")));
}

}  // namespace
}  // namespace palomir::trainer::data::auth
