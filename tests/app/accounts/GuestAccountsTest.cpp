/*
 * Checks how the outcome of providing a guest account becomes a short code, a tracked event and
 * the problem a community screen shows. The tests drive the GuestAccounts functions through the
 * core of a FakeAccounts, whose fields and ensure hook decide what the account side answers. They
 * go from plain mapping over the providing call to the timed wait, where a session may turn up
 * only after several checks.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "AccountsFixture.h"
#include "app/accounts/GuestAccounts.h"

using namespace accountstest;
using Problem = GuestAccounts::Problem;

// A Failed result gets its code from the prefix failed_ and its own reason, so create_http_503
// comes out as failed_create_http_503; the other results have one fixed code.
TEST(GuestAccounts, CodesOfEveryResult) {
    const std::pair<auth::GuestAccountResult, std::string> cases[] = {
        {guest::AlreadySignedIn{}, "already_signed_in"}, {guest::ResumedGuest{}, "resumed"},
        {guest::CreatedGuest{}, "created"},              {guest::NoStoredGuest{}, "no_stored_guest"},
        {guest::CredentialsRejected{}, "credentials_rejected"},
        {guest::OtherAccountOnDevice{}, "other_account_on_device"},
        {guest::Disabled{}, "disabled"},                 {guest::RateLimited{}, "rate_limited"},
        {guest::Failed{"network"}, "failed_network"},    {guest::Failed{"create_http_503"}, "failed_create_http_503"},
    };
    for (const auto& [result, code] : cases) EXPECT_EQ(GuestAccounts::code(result), code);
}

// Pins the mapping from result, session and backend to a problem. A resumed guest without a
// session gets the temporary problem. HTTP 503 on creation counts as temporary too, but 404 ends
// in guest.error.failed. In the rows that expect another problem than temp, the third flag equals
// backend: true for the 404 row, false for the cancelled one.
TEST(GuestAccounts, ProblemOfEachResult) {
    const std::string hint = "Sign in to join";
    struct Case {
        auth::GuestAccountResult result;
        bool hatSitzung;
        bool backend;
        Problem expected;
    };
    const auto temp = CommunityKontoProblem{en("community.loadFailed"), true, true, false, false};
    const Case cases[] = {
        {guest::CreatedGuest{}, true, true, std::nullopt},
        {guest::ResumedGuest{}, false, true, temp},
        {guest::Failed{"network"}, false, true, temp},
        {guest::Failed{"create_http_503"}, false, true, temp},
        {guest::Failed{"create_http_404"}, false, true, CommunityKontoProblem{en("guest.error.failed"), false, true, true, false}},
        {guest::Failed{"cancelled"}, false, false, CommunityKontoProblem{en("guest.error.failed"), false, true, false, false}},
        {guest::RateLimited{}, false, true, CommunityKontoProblem{en("guest.error.rateLimited"), false, false, true, false}},
        {guest::OtherAccountOnDevice{}, false, true, CommunityKontoProblem{hint, false, false, true, true}},
        {guest::NoStoredGuest{}, false, true, CommunityKontoProblem{hint, false, false, true, false}},
        {guest::Disabled{}, false, false, CommunityKontoProblem{hint, false, false, false, false}},
        {guest::Failed{"guest_accounts_unavailable"}, false, false, CommunityKontoProblem{hint, false, false, false, false}},
    };
    // A new FakeAccounts for each row keeps one row's backend setting from reaching the next.
    for (const auto& c : cases) {
        FakeAccounts fake;
        fake.backend = c.backend;
        EXPECT_EQ(GuestAccounts::communityProblem(fake.core(), c.result, hint, c.hatSitzung), c.expected)
            << GuestAccounts::code(c.result);
    }
}

TEST(GuestAccounts, ProvidingReportsAllButAnExistingSignIn) {
    FakeAccounts fake;
    fake.ensure = [] { return readyFuture(auth::GuestAccountResult(guest::AlreadySignedIn{})); };
    EXPECT_TRUE(std::holds_alternative<guest::AlreadySignedIn>(
        GuestAccounts::communityBereitstellen(fake.core(), "community").get()));
    EXPECT_TRUE(fake.events.empty());

    // A failing ensure must not throw out of get(): the expected result is Failed with the reason
    // cancelled, and the event carries it as failed_cancelled together with the caller's source.
    fake.ensure = [] { return failing<auth::GuestAccountResult>(); };
    auto r = GuestAccounts::communityBereitstellen(fake.core(), "comment_send").get();
    EXPECT_EQ(r, auth::GuestAccountResult(guest::Failed{"cancelled"}));
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].first, "guest_account");
    EXPECT_EQ(fake.events[0].second, (std::map<std::string, std::string>{{"result", "failed_cancelled"}, {"source", "comment_send"}}));
}

TEST(GuestAccounts, SessionStateWithoutABackend) {
    FakeAccounts fake;
    fake.backend = false;
    EXPECT_FALSE(GuestAccounts::sitzungSteht(fake.core()).get());
    EXPECT_FALSE(GuestAccounts::authStateAngemeldet(fake.core()));
    fake.backend = true;
    EXPECT_TRUE(GuestAccounts::authStateAngemeldet(fake.core()));
}

TEST(GuestAccounts, WaitsForTheSessionOfAFreshGuest) {
    using namespace std::chrono_literals;
    QObject screen;
    {  // The session shows up on the fourth check: no problem.
        FakeAccounts fake;
        fake.profileAfterChecks = 3;
        // Two levels of optional: the outer one says whether the callback has run, the inner one
        // whether it brought a problem.
        std::optional<Problem> got;
        GuestAccounts::problemNachBereitstellen(&screen, fake.core(), guest::CreatedGuest{}, "hint",
                                                [&](Problem p) { got = p; }, 5ms, 1000ms);
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        EXPECT_EQ(*got, std::nullopt);
        // Three checks without a session and a fourth that finds it; a fifth would mean that
        // checking went on after success.
        EXPECT_EQ(fake.profileChecks, 4);
    }
    {  // Never there: the temporary problem once the wait is over.
        FakeAccounts fake;
        fake.profileThere = false;
        std::optional<Problem> got;
        GuestAccounts::problemNachBereitstellen(&screen, fake.core(), guest::ResumedGuest{}, "hint",
                                                [&](Problem p) { got = p; }, 5ms, 200ms);
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        ASSERT_TRUE(got->has_value());
        EXPECT_EQ((*got)->text, en("community.loadFailed"));
        EXPECT_TRUE((*got)->voruebergehend && (*got)->erneut && !(*got)->anmelden);
        // Only a lower bound, since the number of checks that fit into the wait depends on timing;
        // two are enough to show that it asked again.
        EXPECT_GE(fake.profileChecks, 2);
    }
    {  // The screen goes away during the wait: nothing is called.
        FakeAccounts fake;
        fake.profileThere = false;
        bool called = false;
        auto* gone = new QObject;
        GuestAccounts::problemNachBereitstellen(gone, fake.core(), guest::ResumedGuest{}, "hint",
                                                [&](Problem) { called = true; }, 5ms, 200ms);
        delete gone;
        QTest::qWait(60);
        EXPECT_FALSE(called);
    }
}
