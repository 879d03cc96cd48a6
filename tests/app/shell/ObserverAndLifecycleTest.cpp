/*
 * Checks the polling account observer, the delegate that passes activation and quitting on to the
 * core, and the store for the last round result. Where a core is needed, each test makes its own
 * fake and declares it before its user, so the core outlives it. Timers and scheduled calls run
 * only in the event loop, so tests wait with spin() or waitFor() and then read the counters and
 * the call list of the fake.
 */
#include <QTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FakeCore.h"
#include "app/shell/AuthStateObserver.h"
#include "app/shell/MacAppDelegate.h"
#include "app/shell/RoundResultStore.h"

using namespace brevanto::app;
using brevanto::app::testing::FakeCore;
using brevanto::app::testing::spin;
using brevanto::app::testing::waitFor;

TEST(AuthStateObserver, withoutAccountRepositoryNeverQueries) {
    FakeCore core;
    // The fake is signed in, so a query that did run would show up in the state as well as in the
    // counter.
    core.signedIn = true;
    AuthStateObserver obs(core);
    spin(700);
    EXPECT_FALSE(obs.isPolling());
    EXPECT_EQ(core.profileQueries, 0);
    EXPECT_EQ(obs.state(), AuthStateObserver::SimpleState::unauthenticated);
    EXPECT_FALSE(obs.anzeigeName());
}

TEST(AuthStateObserver, publishesOnlyChangesStateBeforeName) {
    FakeCore core;
    core.authRepository = true;
    AuthStateObserver obs(core);
    QSignalSpy states(&obs, &AuthStateObserver::stateChanged);
    QSignalSpy names(&obs, &AuthStateObserver::anzeigeNameChanged);
    // The spies count each signal separately and cannot show which came first; this list records
    // both in one sequence.
    std::vector<std::string> order;
    QObject::connect(&obs, &AuthStateObserver::stateChanged, [&] { order.push_back("state"); });
    QObject::connect(&obs, &AuthStateObserver::anzeigeNameChanged, [&] { order.push_back("name"); });

    spin(50);
    EXPECT_EQ(states.count(), 0);  // equal to the initial values: nothing assigned

    core.signedIn = true;
    core.name = "Ada";
    ASSERT_TRUE(waitFor([&] { return obs.state() == AuthStateObserver::SimpleState::authenticated; }));
    // Snapshot for the wait below: from 3 queries, for example, it waits until the counter reaches
    // 5.
    int queries = core.profileQueries;
    // Two more passes with equal results publish nothing.
    EXPECT_TRUE(waitFor([&] { return core.profileQueries >= queries + 2; }));
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ((std::vector<std::string>{"state", "name"}), order);

    core.name = "Ada L.";
    ASSERT_TRUE(waitFor([&] { return obs.anzeigeName() == std::optional<std::string>("Ada L."); }));
    // Only the name changed, so the state signal stays at one.
    EXPECT_EQ(states.count(), 1);

    core.name.reset();
    ASSERT_TRUE(waitFor([&] { return !obs.anzeigeName(); }));

    // A failing profile query counts as signed out, and the observer goes on polling, so it
    // recovers by itself once the query works again.
    core.profileFails = true;
    ASSERT_TRUE(waitFor([&] { return obs.state() == AuthStateObserver::SimpleState::unauthenticated; }));
    core.profileFails = false;
    ASSERT_TRUE(waitFor([&] { return obs.state() == AuthStateObserver::SimpleState::authenticated; }));
}

TEST(AuthStateObserver, releaseStopsThePolling) {
    FakeCore core;
    core.authRepository = true;
    auto obs = std::make_unique<AuthStateObserver>(core);
    // Lets the observer run for a while first, so that there is polling to stop.
    spin(600);
    obs.reset();
    // Read after the destruction, so any later query would raise the counter above it.
    int queries = core.profileQueries;
    spin(1100);
    EXPECT_EQ(core.profileQueries, queries);
}

TEST(MacAppDelegate, quitIsImmediateWithoutSyncManager) {
    FakeCore core;
    MacAppDelegate delegate([&]() -> CoreFacade& { return core; });
    bool replied = false;
    EXPECT_EQ(delegate.applicationShouldTerminate([&](bool) { replied = true; }), MacAppDelegate::TerminateReply::now);
    spin(50);
    // The callback belongs to the delayed answer; with an immediate one the return value is the
    // whole reply.
    EXPECT_FALSE(replied);
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

// The grace is fixed: the background hook runs at once, the reply waits for
// a 1.5 s timer however quickly the hook returned.
TEST(MacAppDelegate, quitWithSyncManagerRepliesAfterTheGrace) {
    FakeCore core;
    core.syncManager = true;
    MacAppDelegate delegate([&]() -> CoreFacade& { return core; });
    bool replied = false, value = false;
    auto reply = delegate.applicationShouldTerminate([&](bool ok) {
        replied = true;
        value = ok;
    });
    EXPECT_EQ(reply, MacAppDelegate::TerminateReply::later);
    EXPECT_EQ(core.calls, std::vector<std::string>{"background"});
    // The timer is a child of the delegate and is found by its object name, so renaming it breaks
    // this test.
    auto* grace = delegate.findChild<QTimer*>("quitGrace");
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->isActive());
    EXPECT_TRUE(grace->isSingleShot());
    EXPECT_EQ(grace->interval(), MacAppDelegate::kQuitGraceMs);
    EXPECT_EQ(grace->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(replied);  // only the event loop runs the timer
    ASSERT_TRUE(waitFor([&] { return replied; }));
    // The late reply carries true, meaning that quitting may go ahead.
    EXPECT_TRUE(value);
}

TEST(MacAppDelegate, activationRunsForegroundHookBeforeStreakTouch) {
    FakeCore core;
    core.syncManager = true;
    MacAppDelegate delegate([&]() -> CoreFacade& { return core; });
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(core.calls.empty());  // scheduled, not run inline
    ASSERT_TRUE(waitFor([&] { return core.touches == 1; }));
    // The list proves the order, which the touch counter alone cannot.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"foreground", "touch"}));

    delegate.applicationDidResignActive();
    // Waits for the third entry, since deactivation may be scheduled like activation; "foreground"
    // and "touch" are the first two.
    ASSERT_TRUE(waitFor([&] { return core.calls.size() == 3; }));
    EXPECT_EQ(core.calls.back(), "background");
}

TEST(MacAppDelegate, failingStreakTouchDoesNotStopLaterActivations) {
    FakeCore core;
    // The fake records a touch even when it fails, so a count of 2 shows that the second
    // activation still reached it.
    core.touchFails = true;
    MacAppDelegate delegate([&]() -> CoreFacade& { return core; });
    delegate.applicationDidBecomeActive();
    ASSERT_TRUE(waitFor([&] { return core.touches == 1; }));
    delegate.applicationDidBecomeActive();
    ASSERT_TRUE(waitFor([&] { return core.touches == 2; }));
    // Without a sync manager activation only touches the streak; deactivation does nothing.
    delegate.applicationDidResignActive();
    spin(30);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"touch", "touch"}));
}

TEST(RoundResultStore, secondResultReplacesFirstAndCanBeEmptied) {
    using palomir::trainer::domain::RoundResult;
    RoundResultStore store;
    QSignalSpy spy(&store, &RoundResultStore::lastChanged);
    EXPECT_FALSE(store.last());
    RoundResult first;
    first.correct = 3;
    first.answered = 8;
    RoundResult second;
    second.correct = 7;
    second.answered = 8;
    store.setLast(std::make_shared<const RoundResult>(first));
    store.setLast(std::make_shared<const RoundResult>(second));
    ASSERT_TRUE(store.last());
    // Compares values: both results answered 8, but 7 correct against 3 tells the second from the
    // first.
    EXPECT_EQ(*store.last(), second);
    store.clear();
    EXPECT_FALSE(store.last());
    // Two calls of setLast() and one of clear() give three signals.
    EXPECT_EQ(spy.count(), 3);
}
