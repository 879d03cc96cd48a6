// Linking a browser sign-in provider to an account through the core's
// client, against the stand-in's test provider.
#include <gtest/gtest.h>

#include "core/data/auth/AccountOperations.h"
#include "tests/backend/client/ClientSupport.h"

namespace palomir::trainer::data::auth {
namespace {

using namespace testing;
using brevanto::testing::BackendInstance;

// The browser: opens the linking address and returns where it is sent.
std::string browse(const std::string& base, const std::string& address, int expectStatus = 302) {
    // The address has to start with base, because base is cut off below to get the path the HTTP
    // client is given.
    EXPECT_EQ(address.rfind(base + "/auth/v1/callback?", 0), 0u) << address;
    httplib::Client cli(base);
    cli.set_follow_location(false);
    auto r = cli.Get(address.substr(base.size()));
    // No reply gives an empty string, which then fails the caller's check of the text.
    if (!r) return {};
    EXPECT_EQ(r->status, expectStatus) << r->body;
    // A redirect returns its target, another status the body, where callers expecting 400 look for
    // the error code.
    return r->status == 302 ? r->get_header_value("Location") : r->body;
}

struct IdentityLink : ::testing::Test {
    // Runs before every test, so each has its own gateway and provider address. The provider gives
    // out this one identity, whichever account asks to link it.
    void SetUp() override {
        providerEmail = freshEmail();
        gw = BackendInstance::shared().gatewayWith({{"oauth_test_provider", "google"}, {"oauth_test_email", providerEmail}});
    }
    // A signed-up account whose browser hands back the linking address.
    std::shared_ptr<SupabaseBackendClient> account(const std::string& url, std::string& email) {
        BackendClientOptions o;
        // Records the address instead of opening a browser, so a test decides when, how often and
        // in what altered form it is visited.
        o.openLink = [this](const std::string& address) { opened.push_back(address); };
        auto c = clientAt(url, nullptr, o);
        email = freshEmail();
        auto up = AccountOperations(c).signUpEmail(email, password, std::nullopt);
        EXPECT_TRUE(ok(up)) << why(up);
        return c;
    }
    // Signs in on a fresh client, so the list comes from the server and not from what the linking
    // client remembers. Entries read "google name@host", with "-" where there is no identifier.
    std::vector<std::string> providersAfterSignIn(const std::string& email) {
        auto c = clientAt(gw->url());
        AccountOperations ops(c);
        auto in = ops.signInEmail(email, password);
        EXPECT_TRUE(ok(in)) << why(in);
        std::vector<std::string> out;
        for (const auto& i : ops.linkedIdentities()) out.push_back(i.provider + " " + i.identifier.value_or("-"));
        return out;
    }

    const std::string password = "long-enough-pw-1";
    std::string providerEmail;
    std::unique_ptr<brevanto::testing::ExtraGateway> gw;
    // Shared by all clients from account(), in the order in which they asked for a link.
    std::vector<std::string> opened;
};

TEST_F(IdentityLink, TheTestProviderLinksToTheSignedInAccount) {
    std::string email;
    auto c = account(gw->url(), email);
    // Succeeds once the address is handed over; it does not wait for the browser to come back.
    auto linked = AccountOperations(c).linkOAuthIdentity(domain::AuthProvider::GOOGLE);
    ASSERT_TRUE(ok(linked)) << why(linked);
    ASSERT_EQ(opened.size(), 1u);
    // Handing out the address links nothing yet.
    EXPECT_EQ(providersAfterSignIn(email), std::vector<std::string>{"email " + email});

    const std::string back = browse(gw->url(), opened[0]);
    EXPECT_EQ(back.rfind("zentavo://auth-callback#access_token=", 0), 0u) << back;
    EXPECT_EQ(providersAfterSignIn(email), (std::vector<std::string>{"email " + email, "google " + providerEmail}));
    // Opened again it changes nothing.
    browse(gw->url(), opened[0]);
    EXPECT_EQ(providersAfterSignIn(email).size(), 2u);
}

TEST_F(IdentityLink, ProvidersThatAreNotOnAreRefused) {
    std::string email;
    // The shared gateway has no provider switched on, while gw below has google alone, so asking
    // it for apple is refused as well.
    auto off = account(BackendInstance::shared().url, email);
    auto r = AccountOperations(off).linkOAuthIdentity(domain::AuthProvider::GOOGLE);
    ASSERT_FALSE(ok(r));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(r)), std::make_pair(400, std::string("provider_disabled")));

    auto on = account(gw->url(), email);
    auto apple = AccountOperations(on).linkOAuthIdentity(domain::AuthProvider::APPLE);
    ASSERT_FALSE(ok(apple));
    EXPECT_EQ(authErrorOf(std::get<domain::Failure>(apple)).second, "provider_disabled");
    // A refusal comes before the link is opened, for both clients.
    EXPECT_TRUE(opened.empty());
}

TEST_F(IdentityLink, TheLinkNeedsTheSessionThatAskedForIt) {
    std::string email;
    auto c = account(gw->url(), email);
    ASSERT_TRUE(ok(AccountOperations(c).linkOAuthIdentity(domain::AuthProvider::GOOGLE)));
    ASSERT_EQ(opened.size(), 1u);
    const std::string address = opened[0];

    // A changed or foreign state is refused before anything else.
    std::string forged = address;
    // Swaps one character near the end, A for B or anything else for A, so the length stays right
    // and the content does not.
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_NE(browse(gw->url(), forged, 400).find("bad_oauth_state"), std::string::npos);
    // Keeps the genuine state but names another provider. The refusal shows that a state holds
    // just for the provider it was issued for.
    const std::string other = address.substr(0, address.find("provider=")) + "provider=apple" +
                              address.substr(address.find("&state="));
    EXPECT_NE(browse(gw->url(), other, 400).find("bad_oauth_state"), std::string::npos);

    // Signed out: the session is gone and the link with it.
    ASSERT_TRUE(ok(AccountOperations(c).signOut(nullptr)));
    // The untouched address this time. It passes the state check and is sent back to the app with
    // an error, where a bad state ends in a plain 400.
    const std::string back = browse(gw->url(), address);
    EXPECT_EQ(back.rfind("zentavo://auth-callback#error=access_denied&error_code=session_not_found", 0), 0u) << back;
    EXPECT_EQ(providersAfterSignIn(email), std::vector<std::string>{"email " + email});
}

TEST_F(IdentityLink, OneProviderIdentityBelongsToOneAccount) {
    std::string first, second;
    auto a = account(gw->url(), first);
    ASSERT_TRUE(ok(AccountOperations(a).linkOAuthIdentity(domain::AuthProvider::GOOGLE)));
    auto b = account(gw->url(), second);
    ASSERT_TRUE(ok(AccountOperations(b).linkOAuthIdentity(domain::AuthProvider::GOOGLE)));
    // Both addresses are given out before either is opened, so neither request could yet know of
    // the other.
    ASSERT_EQ(opened.size(), 2u);
    browse(gw->url(), opened[0]);
    const std::string back = browse(gw->url(), opened[1]);
    // The account whose address is opened first gets the identity; the second is sent back with an
    // error and keeps its e-mail sign-in alone.
    EXPECT_NE(back.find("error_code=identity_already_exists"), std::string::npos) << back;
    EXPECT_EQ(providersAfterSignIn(second), std::vector<std::string>{"email " + second});
}

}  // namespace
}  // namespace palomir::trainer::data::auth
