/*
 * Runs the facade's streak, analytics consent, community account and profile operations against a
 * real database file and checks results, stored state and calls to the fakes. The account tests
 * set a session user and status on the fake client, call ensureCommunityAccount() and compare the
 * result with the number of manager, pilot name and profile calls. The last group adds triggers to
 * the database file that refuse writes, and checks that a failed write reaches the caller and
 * leaves the visible state as it was.
 */
#include "core/i18n/UiStrings.h"
#include "tests/core/facade/FacadeFixture.h"

namespace facade_test {
namespace {

class FacadeOperations : public FacadeFixture {};

// An address in the anonymous domain, which marks the session user as a guest; the table below
// sets it against an ordinary address.
const std::string kGuestMail = "g-12@" + std::string(domain::ANON_EMAIL_DOMAIN);

TEST_F(FacadeOperations, TouchingTheStreakTwiceOnOneDayCountsOnce) {
    using namespace std::chrono;
    auto app = offline();
    // The step back goes through sys_days because year_month_day has no day arithmetic; this also
    // carries over month ends.
    const auto yesterday = year_month_day{sys_days{clock->today()} - days{1}};
    app->gameStateRepository()
        ->update([&](domain::GameState s) {
            s.dailyStreak = 4;
            s.lastPlayedDay = yesterday;
            return s;
        })
        .get();
    app->touchDailyStreakNow().get();
    const auto first = app->gameStateRepository()->snapshot().get();
    EXPECT_EQ(first.dailyStreak, 5);
    EXPECT_EQ(first.lastPlayedDay, clock->today());
    app->touchDailyStreakNow().get();
    // The whole state is compared, not just the streak, so the second touch may not change any
    // field. It finds today as the last played day and leaves 5 at 5.
    EXPECT_EQ(app->gameStateRepository()->snapshot().get(), first);
}

TEST_F(FacadeOperations, TheStreakUsesTheLocalDate) {
    using namespace std::chrono;
    // 23:30 UTC is already the next day at UTC+2.
    clock->set(sys_days{year{2026} / 6 / 15} + 23h + 30min);
    clock->setOffset(hours{2});
    auto app = offline();
    app->touchDailyStreakNow().get();
    EXPECT_EQ(app->gameStateRepository()->snapshot().get().lastPlayedDay, year{2026} / 6 / 16);
}

TEST_F(FacadeOperations, ConsentOffStopsEventsAndSurvivesAReopen) {
    {
        auto app = offline();
        app->setAnalyticsConsent(true);
        const std::map<std::string, std::string> params{{"subject", "METEOROLOGY"}, {"score", "7"}};
        app->track("round_end", params);
        app->setAnalyticsConsent(false);
        app->track("round_end", params);
        // Taken after the last call that reaches the port, since track() or setAnalyticsConsent()
        // under this lock would block on it.
        std::lock_guard lock(analytics->mutex);
        ASSERT_EQ(analytics->events.size(), 1u);
        EXPECT_EQ(analytics->events[0].first, "round_end");
        EXPECT_EQ(analytics->events[0].second, params);
        // The first false is reported while the facade is built, before any consent is given; true
        // and false follow from the two calls above.
        EXPECT_EQ(analytics->enabledCalls, (std::vector<bool>{false, true, false}));
        EXPECT_FALSE(app->analyticsConsent().value());
        EXPECT_EQ(app->database()->palomirDatabaseQueries().settingByKey("analytics_consent").executeAsOneOrNull(),
                  std::optional<std::string>("false"));
    }
    // A fresh recorder, so that the checks below see only what the reopened facade does. The first
    // facade is already gone, as its scope has ended.
    analytics = std::make_shared<RecordingAnalytics>();
    auto reopened = offline();
    EXPECT_FALSE(reopened->analyticsConsent().value());
    reopened->track("screen", {});
    std::lock_guard lock(analytics->mutex);
    EXPECT_TRUE(analytics->events.empty());
    EXPECT_EQ(analytics->enabledCalls, std::vector<bool>{false});
}

TEST_F(FacadeOperations, SettingTheSameConsentAgainStillStoresAndTellsThePort) {
    auto app = offline();
    app->setAnalyticsConsent(false);
    app->setAnalyticsConsent(false);
    std::lock_guard lock(analytics->mutex);
    // One call from building the facade and one for each of the two settings: an unchanged value
    // is not skipped.
    EXPECT_EQ(analytics->enabledCalls, (std::vector<bool>{false, false, false}));
}

// No credential store is installed here, so the session status alone decides. A failed refresh
// counts as signed in, while a signed-out session gets a failure because no manager can create an
// account.
TEST_F(FacadeOperations, CommunityAccountBeforeTheManagerIsInstalled) {
    struct Case {
        const char* name;
        auth::SessionStatus status;
        auth::GuestAccountResult expected;
    };
    const std::vector<Case> cases = {
        {"signed in", auth::SessionStatus::Authenticated, auth::guest::AlreadySignedIn{}},
        {"signed out", auth::SessionStatus::NotAuthenticated, auth::guest::Failed{"guest_accounts_unavailable"}},
        {"refresh failed", auth::SessionStatus::RefreshFailed, auth::guest::AlreadySignedIn{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Backend b;
        auto app = online(b);
        {
            std::lock_guard lock(b.client->mutex);
            // The user is the same in every case, even the signed-out one, so differing results
            // can only come from the status.
            b.client->user = auth::SessionUser{"u-1", "pilot@example.org"};
        }
        b.client->status.set(c.status);
        EXPECT_EQ(app->ensureCommunityAccount().get(), c.expected);
        EXPECT_EQ(b.community->pilotNameCalls.load(), 0);
    }
}

// A pilot name is requested only if the manager succeeds, the session user is a guest and no
// usable name is loaded for that user. The profile is then reloaded once.
TEST_F(FacadeOperations, CommunityAccountThroughTheManager) {
    struct Case {
        const char* name;
        auth::SessionStatus status;
        std::optional<std::string> email;                 // of the session user
        auth::GuestAccountResult managerResult;
        std::optional<community::MyProfile> loaded;       // profile already in myProfile
        int ensureCalls, pilotNameCalls;
        // Whether the call loads the profile once more, beyond any load the test made itself.
        bool reloads;
    };
    // The session user is u-1 throughout. The second profile has a name but belongs to u-2, and
    // the third has only spaces, so neither spares the guest a pilot name request.
    const community::MyProfile named{"u-1", "Falke-7"};
    const community::MyProfile otherUser{"u-2", "Falke-7"};
    const community::MyProfile unnamed{"u-1", std::string("  ")};
    const std::vector<Case> cases = {
        {"new guest gets a pilot name", auth::SessionStatus::NotAuthenticated, kGuestMail,
         auth::guest::CreatedGuest{}, std::nullopt, 1, 1, true},
        {"guest with a blank name gets one", auth::SessionStatus::Authenticated, kGuestMail,
         auth::guest::AlreadySignedIn{}, unnamed, 1, 1, true},
        {"name of another account does not count", auth::SessionStatus::Authenticated, kGuestMail,
         auth::guest::ResumedGuest{}, otherUser, 1, 1, true},
        {"guest already named", auth::SessionStatus::Authenticated, kGuestMail, auth::guest::AlreadySignedIn{},
         named, 1, 0, false},
        {"real address", auth::SessionStatus::Authenticated, "pilot@example.org", auth::guest::AlreadySignedIn{},
         std::nullopt, 1, 0, false},
        {"manager failure is the result", auth::SessionStatus::NotAuthenticated, kGuestMail,
         auth::guest::RateLimited{}, std::nullopt, 1, 0, false},
        {"refresh failure skips the manager", auth::SessionStatus::RefreshFailed, kGuestMail,
         auth::guest::CreatedGuest{}, std::nullopt, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Backend b;
        b.useFakeAuth = true;  // the profile test controls myProfile alone
        auto app = online(b);
        // Has to come before managers[0] is used: the manager is built on installation, not by
        // online().
        app->installGuestCredentialStore(std::make_shared<MemoryStore>());
        b.managers[0]->result = c.managerResult;
        b.community->setProfile(c.loaded);
        // Puts the profile into myProfile; setProfile() alone changes only what the fake would
        // return.
        if (c.loaded) app->refreshMyProfile().get();
        // Taken after the refresh above, so that load does not count as a reload by
        // ensureCommunityAccount().
        const int profileCallsBefore = b.community->profileCalls.load();
        {
            std::lock_guard lock(b.client->mutex);
            b.client->user = auth::SessionUser{"u-1", c.email};
        }
        b.client->status.set(c.status);

        const auto result = app->ensureCommunityAccount().get();
        // In the refresh case the manager is set to CreatedGuest but AlreadySignedIn is expected,
        // which shows that its answer was not used.
        const auto expected =
            c.status == auth::SessionStatus::RefreshFailed ? auth::GuestAccountResult{auth::guest::AlreadySignedIn{}}
                                                           : c.managerResult;
        EXPECT_EQ(result, expected);
        EXPECT_EQ(b.managers[0]->ensureCalls.load(), c.ensureCalls);
        EXPECT_EQ(b.community->pilotNameCalls.load(), c.pilotNameCalls);
        EXPECT_EQ(b.community->profileCalls.load() - profileCallsBefore, c.reloads ? 1 : 0);
    }
}

TEST_F(FacadeOperations, PilotNameShowsAfterTheCommunityAccountIsMade) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    app->installGuestCredentialStore(std::make_shared<MemoryStore>());
    // The fake writes the pilot name into this profile. Without one, the reload would return
    // nothing and no name could show.
    b.community->setProfile(community::MyProfile{"u-1", std::nullopt});
    {
        std::lock_guard lock(b.client->mutex);
        b.client->user = auth::SessionUser{"u-1", kGuestMail};
    }
    EXPECT_EQ(app->ensureCommunityAccount().get(), auth::GuestAccountResult{auth::guest::CreatedGuest{}});
    EXPECT_EQ(app->myProfile().value(), (community::MyProfile{"u-1", std::string("Pilot-4711")}));
    EXPECT_EQ(app->anzeigeName().value(), std::optional<std::string>("Pilot-4711"));
}

// The pilot name and the reload are extras after the account exists. Both throw here, yet get()
// still returns the manager's result and the profile stays empty.
TEST_F(FacadeOperations, FailingPilotNameAndReloadDoNotSpoilTheResult) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    app->installGuestCredentialStore(std::make_shared<MemoryStore>());
    b.community->failPilotName = true;
    b.community->failProfile = true;
    {
        std::lock_guard lock(b.client->mutex);
        b.client->user = auth::SessionUser{"u-1", kGuestMail};
    }
    EXPECT_EQ(app->ensureCommunityAccount().get(), auth::GuestAccountResult{auth::guest::CreatedGuest{}});
    EXPECT_EQ(app->myProfile().value(), std::nullopt);
}

TEST_F(FacadeOperations, SignInLoadsTheProfileAndSignOutClearsIt) {
    Backend b;
    auto app = online(b);  // the real account repository follows the fake client
    // Stored before signing in, because the sign-in itself triggers the load.
    b.community->setProfile(community::MyProfile{"u-1", std::string("Falke-7")});
    b.client->signIn("u-1", "someone@example.org");
    // Sign-in gives the test no future to wait on, so it polls until the name arrives.
    ASSERT_TRUE(eventually([&] { return app->anzeigeName().value() == std::optional<std::string>("Falke-7"); }));
    EXPECT_EQ(app->myProfile().value()->id, "u-1");

    // The fake client still holds its user; the change of status alone has to clear the profile.
    b.client->status.set(auth::SessionStatus::NotAuthenticated);
    ASSERT_TRUE(eventually([&] { return !app->myProfile().value().has_value(); }));
    EXPECT_EQ(app->anzeigeName().value(), std::nullopt);
}

TEST_F(FacadeOperations, AFailedProfileLoadGivesNoProfile) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    b.community->setProfile(community::MyProfile{"u-1", std::string("Falke-7")});
    app->refreshMyProfile().get();
    // Makes sure a profile was there, so the empty value below shows that the failed load removed
    // it and not that none was ever loaded. The failure itself does not come out of get().
    ASSERT_TRUE(app->myProfile().value().has_value());
    b.community->failProfile = true;
    app->refreshMyProfile().get();
    EXPECT_EQ(app->myProfile().value(), std::nullopt);
}

}  // namespace
}  // namespace facade_test

namespace facade_test {
namespace {

// The triggers are stored in the database file, so they also apply to a facade opened after
// refuseWrites() returns.
class FacadeWriteFailures : public FacadeFixture {
protected:
    // A trigger makes every write of one table fail with SQLite's message.
    void refuseWrites(const std::string& table) {
        offline().reset();  // creates the schema
        auto driver = factory().createDriver();
        // Both operations are covered, since storing a row may insert it or update an existing
        // one. For SettingEntity this gives refuse_INSERT_SettingEntity and
        // refuse_UPDATE_SettingEntity; ABORT undoes the statement and reports the error.
        for (const char* op : {"INSERT", "UPDATE"}) {
            driver->execute(db::SqliteDriver::kNoCache,
                            std::string("CREATE TRIGGER refuse_") + op + "_" + table + " BEFORE " + op + " ON " +
                                table + " BEGIN SELECT RAISE(ABORT, 'disk says no'); END",
                            {}, {});
        }
    }
};

TEST_F(FacadeWriteFailures, ConsentIsChangedOnlyAfterItWasStored) {
    refuseWrites("SettingEntity");
    // The facade opened inside refuseWrites() has already reported to the old recorder, so a new
    // one is needed for an exact count.
    analytics = std::make_shared<RecordingAnalytics>();
    auto app = offline();
    EXPECT_THROW(app->setAnalyticsConsent(true), db::SqlError);
    EXPECT_FALSE(app->analyticsConsent().value());
    app->track("screen", {});
    std::lock_guard lock(analytics->mutex);
    // The single false comes from building the facade. The refused true never reached the port, so
    // the following event is dropped as well.
    EXPECT_EQ(analytics->enabledCalls, std::vector<bool>{false});
    EXPECT_TRUE(analytics->events.empty());
}

TEST_F(FacadeWriteFailures, StreakTouchReportsAFailedWrite) {
    refuseWrites("GameStateEntity");
    auto app = offline();
    // Reading still works under the triggers, so the state can be compared before and after the
    // refused write.
    const auto before = app->gameStateRepository()->snapshot().get();
    EXPECT_THROW(app->touchDailyStreakNow().get(), db::SqlError);
    EXPECT_EQ(app->gameStateRepository()->snapshot().get(), before);
}

}  // namespace
}  // namespace facade_test
