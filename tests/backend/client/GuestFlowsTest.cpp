/*
 * Takes a guest account through its life with GuestAccountManager against a running backend:
 * created, resumed on a second client, turned into an e-mail account, and the ways that last step
 * can go wrong. The manager works on two things the tests watch side by side, the client's session
 * and the store with the guest's credentials. The store is filled while the account is a guest and
 * emptied once it is secured; a failed attempt has to leave both as they were. Where a test needs
 * special server behaviour, it starts an extra gateway with its own settings, which answers as
 * long as the returned object lives.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/StoredGuest.h"
#include "tests/backend/client/ClientSupport.h"

namespace palomir::trainer::data::auth {
namespace {

using namespace testing;
using brevanto::testing::BackendInstance;

// A client at `url` signed in to a new guest account through its manager.
struct Guest {
    explicit Guest(const std::string& url)
        : store(std::make_shared<MemoryGuestStore>()),
          client(clientAt(url)),
          manager(std::make_unique<GuestAccountManager>(client, store, noOwner(), quickRetries())) {
        auto r = manager->ensureAccountFor(AnlageZweck::COMMUNITY).get();
        EXPECT_EQ(r, GuestAccountResult{guest::CreatedGuest{}}) << toString(r);
        // If creation failed, id and email stay empty; the failure is already recorded by the line
        // above.
        if (auto u = client->currentUser()) {
            id = u->id;
            email = u->email.value_or("");
        }
    }
    // The order of these members matters: the manager is built from the store and the client, so
    // both have to be initialised first.
    std::shared_ptr<MemoryGuestStore> store;
    std::shared_ptr<SupabaseBackendClient> client;
    std::unique_ptr<GuestAccountManager> manager;
    // Taken once at creation. email keeps the guest's address after securing has given the
    // client's user another one.
    std::string id, email;
};

std::string mainUrl() { return BackendInstance::shared().url; }

TEST(GuestFlows, CreatedResumedAndSecured) {
    Guest g(mainUrl());
    EXPECT_TRUE(domain::isAnonymousAccountEmail(g.email));
    EXPECT_EQ(g.manager->ensureAccountFor(AnlageZweck::COMMUNITY).get(), GuestAccountResult{guest::AlreadySignedIn{}});
    ASSERT_TRUE(g.store->value);

    // A second installation resumes from the stored credentials.
    auto c2 = client();
    GuestAccountManager again(c2, g.store, noOwner(), quickRetries());
    // The new client has no session and shares just the store with g, so getting the same id back
    // proves that the stored credentials were used.
    EXPECT_EQ(again.resumeStoredGuest().get(), GuestAccountResult{guest::ResumedGuest{}});
    EXPECT_EQ(c2->currentUser()->id, g.id);

    std::string email = freshEmail();
    // Secured through the second manager with blanks around the address; the plain address is what
    // the account ends up with.
    auto secured = again.secureGuestAccount("  " + email + " ", "a-real-password-9").get();
    ASSERT_EQ(secured, SecureGuestResult{secure::Secured{}}) << toString(secured);
    // g sees the change because both managers hold the same store. The unchanged id below shows
    // the account was converted, not replaced.
    EXPECT_FALSE(g.store->value);
    EXPECT_EQ(c2->currentUser()->id, g.id);
    EXPECT_EQ(c2->currentUser()->email, std::optional<std::string>(email));
    // The guest credentials no longer sign in, the new ones do.
    auto other = client();
    EXPECT_FALSE(std::holds_alternative<domain::Success<domain::UserProfile>>(
        AccountOperations(other).signInEmail(g.email, "whatever-it-was")));
    EXPECT_TRUE(std::holds_alternative<domain::Success<domain::UserProfile>>(
        AccountOperations(other).signInEmail(email, "a-real-password-9")));
}

TEST(GuestFlows, ConcurrentCallsCreateOneGuest) {
    auto store = std::make_shared<MemoryGuestStore>();
    auto c = client();
    GuestAccountManager manager(c, store, noOwner(), quickRetries());
    std::vector<async::Future<GuestAccountResult>> calls;
    // Starts all six calls before waiting for the first result, so they overlap.
    for (int i = 0; i < 6; ++i) calls.push_back(manager.ensureAccountFor(AnlageZweck::COMMUNITY));
    int created = 0;
    for (auto& f : calls) {
        auto r = f.get();
        EXPECT_TRUE(isSignedIn(r)) << toString(r);
        // Adds 1 for CreatedGuest and 0 otherwise. A total of 1 means one call made the account
        // and the other five ended up signed in to it.
        created += std::holds_alternative<guest::CreatedGuest>(r);
    }
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(store->value);
    // What was stored belongs to the account that is signed in, not to a second one made on the
    // side.
    EXPECT_EQ(StoredGuest::decode(*store->value).userId, std::optional<std::string>(c->currentUser()->id));
}

TEST(GuestFlows, SecuringRefusedByTheServerChangesNothing) {
    // Both gateways have to outlive the loop, as the cases keep just their addresses. The limited
    // one lets one securing request through per 3600 seconds.
    auto confirm = BackendInstance::shared().gatewayWith({{"secure_confirmation_required", true}});
    auto limited = BackendInstance::shared().gatewayWith(
        {{"rate_limits", {{"secure_guest_account", {{"count", 1}, {"window_s", 3600}}}}}});
    std::string taken = freshEmail();
    {
        auto member = client();
        ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(
            AccountOperations(member).signUpEmail(taken, "long-enough-pw-1", std::nullopt)));
    }
    // The second address is the taken one with blanks and a capital first letter, "  Pilot-..."
    // for "pilot-...", which has to count as the same. The rate limited case has spend 1, using up
    // the single request allowed.
    struct Case {
        const char* name;
        std::string url;
        std::string email;
        int spend;  // requests sent before the one checked
        SecureGuestResult expected;
    } cases[] = {
        {"address taken", mainUrl(), taken, 0, secure::EmailTaken{}},
        {"address taken, other case", mainUrl(), "  " + std::string(1, char(std::toupper(taken[0]))) + taken.substr(1), 0,
         secure::EmailTaken{}},
        {"confirmation required", confirm->url(), freshEmail(), 0, secure::Failed{"confirmation_required"}},
        {"rate limited", limited->url(), freshEmail(), 1, secure::Failed{"rate_limited"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guest g(c.url);
        // Sent with the taken address, so this request fails and the account is still a guest when
        // the checked one meets the limit.
        for (int i = 0; i < c.spend; ++i) g.manager->secureGuestAccount(taken, "long-enough-pw-1").get();
        // Read after the spent requests, so the comparison covers the checked call alone. The
        // final check that it is not empty keeps two missing values from passing as equal.
        std::string storedBefore = g.store->value.value_or("");
        auto r = g.manager->secureGuestAccount(c.email, "long-enough-pw-1").get();
        EXPECT_EQ(r, c.expected) << toString(r);
        EXPECT_EQ(g.client->currentUser()->id, g.id);
        EXPECT_EQ(g.client->currentUser()->email, std::optional<std::string>(g.email));
        EXPECT_EQ(g.store->value.value_or(""), storedBefore);
        EXPECT_FALSE(storedBefore.empty());
    }
}

TEST(GuestFlows, SecuringAnAccountSecuredElsewhereIsNotGuest) {
    Guest a(mainUrl());
    // A second device holds the same guest session.
    auto b = client();
    // Hands over the session itself, not the stored credentials, and takes it before a is secured.
    // That leaves b with a guest's session for an account that is no longer one.
    b->importSession(*a.client->currentSession());
    GuestAccountManager onB(b, std::make_shared<MemoryGuestStore>(), noOwner(), quickRetries());
    ASSERT_EQ(a.manager->secureGuestAccount(freshEmail(), "long-enough-pw-1").get(), SecureGuestResult{secure::Secured{}});

    auto r = onB.secureGuestAccount(freshEmail(), "long-enough-pw-1").get();
    EXPECT_EQ(r, SecureGuestResult{secure::NotGuest{}}) << toString(r);
}

TEST(GuestFlows, LostReplyIsRecoveredWithTheNewCredentials) {
    // The gateway commits the change and then drops the reply, so the caller sees a failure
    // although the account is secured.
    auto gw = BackendInstance::shared().gatewayWith({{"fault_drop_reply_after_commit", {"secure-guest-account"}}});
    Guest g(gw->url());
    std::string email = freshEmail();
    auto r = g.manager->secureGuestAccount(email, "long-enough-pw-1").get();
    // Secured is still the answer: signing in with the new e-mail and password works, which shows
    // that the change went through.
    ASSERT_EQ(r, SecureGuestResult{secure::Secured{}}) << toString(r);
    EXPECT_EQ(g.client->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_EQ(g.client->currentUser()->id, g.id);
    EXPECT_EQ(g.client->currentUser()->email, std::optional<std::string>(email));
    EXPECT_FALSE(g.store->value);
}

TEST(GuestFlows, NoServerMeansNetworkAndTheGuestStays) {
    // Declared outside the block so that the guest outlives the gateway it was created at.
    std::unique_ptr<Guest> g;
    {
        auto gw = BackendInstance::shared().gatewayWith(nlohmann::json::object());
        g = std::make_unique<Guest>(gw->url());
    }  // nothing answers at the gateway's address now
    std::string storedBefore = g->store->value.value_or("");
    auto r = g->manager->secureGuestAccount(freshEmail(), "long-enough-pw-1").get();
    EXPECT_EQ(r, SecureGuestResult{secure::Failed{"network"}}) << toString(r);
    // Being offline costs the guest neither the session nor the stored credentials, which are the
    // way back into the account.
    ASSERT_TRUE(g->client->currentSession());
    EXPECT_EQ(g->client->currentUser()->id, g->id);
    EXPECT_EQ(g->store->value.value_or(""), storedBefore);
    EXPECT_FALSE(storedBefore.empty());
}

}  // namespace
}  // namespace palomir::trainer::data::auth
