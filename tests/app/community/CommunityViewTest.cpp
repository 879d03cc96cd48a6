/*
 * Drives a CommunityView on top of a fake core and checks both what it shows and which backend
 * calls it makes. A test fills the fake in a HubRig with a user, a profile, rows, a feed or hooks,
 * calls open(), waits for settled(), then acts on the hub and reads its accessors, its child
 * widgets by object name and the fake's call log. The fake has to be filled before open() wherever
 * the first load matters. A promise that a test holds back stands for a request still running, so
 * the test itself decides when and in what order answers arrive.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/accounts/AccountSheets.h"
#include "app/community/CommunityAvatar.h"
#include "app/community/CommunityView.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "tests/app/community/CommunityFixture.h"
#include "tests/app/FocusWalk.h"

namespace communitytest {
namespace {

using Slot = CommunityView::Slot;

// A row for the second board, whose value is a time. The name is the same in all of them because
// the tests tell these rows apart by id and position.
cm::LeaderboardXpRow xpRow(std::string id, std::int32_t xp) {
    cm::LeaderboardXpRow r;
    r.userId = std::move(id);
    r.username = "X";
    r.totalXp = xp;
    return r;
}
// A search hit. The tests tell hits apart by id and never look at the xp, so it has a default.
cm::PlayerRow player(std::string id, std::string name, std::int32_t xp = 45) {
    cm::PlayerRow r;
    r.userId = std::move(id);
    r.username = std::move(name);
    r.totalXp = xp;
    return r;
}

// Holds the fake and the hub built on it. The fake is declared first, so it is made before the hub
// and destroyed after it. The callbacks given to the hub capture this and raise the counters, so a
// rig must not be moved once it is open. The hub is null until open() has run.
struct HubRig {
    FakeCore fake;
    std::unique_ptr<CommunityView> hub;
    int schools = 0, logbook = 0, back = 0;

    // The callbacks are handed over as back, flight schools, logbook, which is not the order in
    // which the counters are declared. DestinationsAndBack would notice a mix-up only because it
    // checks all three counters.
    void open(QSize size = {900, 1400}) {
        hub = std::make_unique<CommunityView>(fake.core(), [this] { ++back; }, [this] { ++schools; }, [this] { ++logbook; });
        hub->resize(size);
        hub->show();
    }
    // Sets the account and its profile together so that both carry the same id. Passing nullopt as
    // the name gives an account that has no pilot name yet. Only the fake changes here and the hub
    // is not told, so the tests call this before open().
    void signInAs(std::string id, bool asGuest = false, std::optional<std::string> name = "Ace_1") {
        fake.signedIn = user(id, asGuest);
        fake.repo->profile = myProfile(id, std::move(name));
    }
    // Waits for the first load to end and returns false if it does not end in time, which is why
    // callers assert on it. loadedProfile() has to become true after a failed read as well, since
    // the loadFailed cases settle too. Without a backend no feed will ever come, so that condition
    // is dropped there; otherwise the wait would run out.
    bool settled() {
        return waitFor([&] {
            return hub->loadedProfile() && !hub->bereitstellen() && !hub->loadingBoard() && (hub->feed() || !fake.backend);
        });
    }
    // Collects the texts a user could see below a widget. All QVText come first and then all
    // QVWrapText, so the order is not the reading order and tests should ask with contains().
    // isVisibleTo() looks at the hidden state between the widget and the hub, so texts on a tab
    // that is not shown are left out.
    QStringList texts(QWidget* in) const {
        QApplication::processEvents();  // new rows show on the next turn
        QStringList out;
        for (auto* t : in->findChildren<QVText*>()) if (t->isVisibleTo(hub.get())) out << t->text();
        for (auto* t : in->findChildren<QVWrapText*>()) if (t->isVisibleTo(hub.get())) out << t->text();
        return out;
    }
    // Finds widgets by exact object name and leaves out the hidden ones. A plain findChildren
    // would also count widgets that exist on a page not being shown.
    QList<QWidget*> visible(QWidget* in, const char* name) const {
        QApplication::processEvents();
        QList<QWidget*> out;
        for (auto* w : in->findChildren<QWidget*>(name))
            if (w->isVisibleTo(hub.get())) out << w;
        return out;
    }
    // The hub goes first, while the fake and the counters its callbacks write to still exist.
    // Dialogs that are still open are closed after it, so that one test, even one that ended early
    // on an assertion, does not hand them to the next.
    ~HubRig() {
        hub.reset();
        closeDialogs();
    }
};

// Each case gets a rig of its own, so nothing carries over from one to the next. Both the slot and
// the object name are checked: the first is the hub's decision, the second shows that the matching
// banner was really built.
TEST(CommunityHub, BannerSlotShowsTheFirstThatApplies) {
    struct Case {
        const char* what;
        std::function<void(HubRig&)> setUp;
        Slot slot;
        QString objectName;
    } cases[] = {
        {"no backend", [](HubRig& r) { r.fake.backend = false; }, Slot::signIn, "signInBanner"},
        {"rate limited", [](HubRig& r) { r.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::RateLimited{}}); }; },
         Slot::kontoProblem, "kontoBanner"},
        {"guest manager missing",
         [](HubRig& r) { r.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::Failed{"guest_accounts_unavailable"}}); }; },
         Slot::kontoProblem, "kontoBanner"},
        {"signed in", [](HubRig& r) { r.signInAs("me"); }, Slot::identity, "identityCard"},
        {"profile unreadable",
         [](HubRig& r) {
             r.signInAs("me");
             r.fake.repo->profileFails = true;
         },
         Slot::loadFailed, "loadFailedBanner"},
        {"profile then boards and probe fail",
         [](HubRig& r) {
             r.signInAs("me");
             // The first profile read works and later ones fail. Both boards are empty here, and
             // after two empty boards the hub reads the profile once more to learn whether the
             // backend answers at all. That second read fails, so the slot changes from identity
             // to loadFailed. The flag is shared because the hook lives on after setUp has
             // returned.
             auto first = std::make_shared<bool>(true);
             r.fake.repo->profileHook = [&r, first]() {
                 if (*first) {
                     *first = false;
                     return readyFuture(r.fake.repo->profile);
                 }
                 return failing<std::optional<cm::MyProfile>>();
             };
         },
         Slot::loadFailed, "loadFailedBanner"},
    };
    for (auto& c : cases) {
        HubRig rig;
        c.setUp(rig);
        rig.open();
        ASSERT_TRUE(rig.settled()) << c.what;
        EXPECT_EQ(rig.hub->slot(), c.slot) << c.what;
        EXPECT_NE(rig.hub->bannerSlot()->findChild<QWidget*>(c.objectName), nullptr) << c.what;
    }
}

// Without a backend no guest can be made, so the hub must not even ask for one. The lookups expect
// null and not merely a hidden button: what cannot work is not built.
TEST(CommunityHub, WithoutBackendNothingIsProvidedOrOffered) {
    HubRig rig;
    rig.fake.backend = false;
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.fake.ensures, 0);
    EXPECT_FALSE(rig.hub->loadingBoard());
    EXPECT_EQ(rig.hub->bannerSlot()->findChild<QAbstractButton*>("signInButton"), nullptr);
    EXPECT_EQ(rig.hub->bannerSlot()->findChild<QAbstractButton*>("continueGuestButton"), nullptr);
    EXPECT_FALSE(rig.hub->feedSection()->isVisibleTo(rig.hub.get()));
}

// Holding back the answer to the guest request keeps the hub between opening and having an
// account, a state that would otherwise pass too quickly to look at.
TEST(CommunityHub, ProvisioningShowsThePreparingRowUntilTheProfileIsLoaded) {
    HubRig rig;
    Promise<auth::GuestAccountResult> pending;
    rig.fake.ensure = [&] { return pending.future(); };
    rig.open();
    ASSERT_TRUE(waitFor([&] { return rig.hub->bereitstellen(); }));
    EXPECT_EQ(rig.hub->slot(), Slot::preparing);
    // The watch does nothing while the account is being provided.
    rig.fake.signedIn = user("guest-5", true);
    rig.fake.repo->profile = myProfile("guest-5", "Pilot_5");
    // Gives the watch time to see that somebody is signed in now. Had it reacted, a profile read
    // would show up in the count below.
    QTest::qWait(650);
    EXPECT_EQ(rig.fake.repo->count("getMyProfile"), 0);
    pending.setValue(auth::GuestAccountResult{guest::CreatedGuest{}});
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.hub->slot(), Slot::identity);
    EXPECT_TRUE(rig.hub->istGast());
    EXPECT_NE(rig.hub->bannerSlot()->findChild<QAbstractButton*>("secureGuest"), nullptr);
    // at() throws if no event was sent or if it has no source, so the test fails cleanly instead
    // of reading past the end.
    EXPECT_EQ(rig.fake.events.at(0).second.at("source"), "community");
}

TEST(CommunityHub, GuestWithoutPilotNameGetsOneWithoutAReload) {
    HubRig rig;
    rig.signInAs("g1", true, std::nullopt);
    // The result carries no name; the hook writes it into the stored profile, as the backend
    // would, and the hub has to pick it up from there. It writes through the optional, so
    // signInAs() must have set a profile before this runs.
    rig.fake.ensure = [&] {
        rig.fake.repo->profile->username = "Pilot_9";
        return readyFuture(auth::GuestAccountResult{guest::AlreadySignedIn{}});
    };
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(waitFor([&] { return rig.hub->hasUsername(); }));
    EXPECT_EQ(rig.hub->profile()->username, std::optional<std::string>("Pilot_9"));
    // One board load in all, the one from opening. The new name reaches the card without the
    // boards being fetched a second time.
    EXPECT_EQ(rig.fake.repo->count("wrongToday"), 1);
    auto* name = rig.hub->bannerSlot()->findChild<QVText*>("pilotName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Pilot_9");
}

TEST(CommunityHub, BoardsMapFilterAndRank) {
    HubRig rig;
    rig.signInAs("me");
    // The last row has neither a name nor a mistake. It must still be listed, with "0 Mistakes"
    // and the long dash that is looked for below in place of the name.
    rig.fake.repo->wrong = {wrongRow("a", 7), wrongRow("me", 3), wrongRow("b", 0, std::nullopt)};
    // The values lie around the point where the format changes. Below 60 the text is plain
    // minutes, so 59 gives "59 min". From 60 on it is hours and two-digit minutes: 60 gives "1:00
    // h", and 125 is 2 * 60 + 5 and gives "2:05 h".
    rig.fake.repo->xp = {xpRow("a", 59), xpRow("b", 60), xpRow("c", 125)};
    rig.open();
    ASSERT_TRUE(rig.settled());
    auto entries = rig.hub->boardEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].metric, "7 Mistakes");
    EXPECT_EQ(entries[2].metric, "0 Mistakes");
    // This search does not filter by visibility. The other board has three rows too, so finding
    // three in all means that rows are built just for the tab being shown.
    auto rows = rig.hub->boardSection()->findChildren<QWidget*>("boardRow");
    ASSERT_EQ(rows.size(), 3);
    // The own row and every row while signed out have no menu.
    EXPECT_EQ(rig.hub->pilotMenuFor("me", HinweisOrt::bestenliste), nullptr);
    EXPECT_NE(rig.hub->pilotMenuFor("a", HinweisOrt::bestenliste), nullptr);
    auto names = rig.texts(rig.hub->boardSection());
    EXPECT_TRUE(names.contains(QString(QChar(0x2014))));
    const int loads = rig.fake.repo->count("wrongToday");
    rig.hub->setTab(1);
    entries = rig.hub->boardEntries();
    EXPECT_EQ(entries[0].metric, "59 min");
    EXPECT_EQ(entries[1].metric, "1:00 h");
    EXPECT_EQ(entries[2].metric, "2:05 h");
    EXPECT_EQ(rig.fake.repo->count("wrongToday"), loads);  // switching never reloads
}

// Two empty boards may mean a quiet day or a backend that does not answer. The hub settles this
// with a second profile read, which works here, so the text is the one for an empty board and not
// the one for a failed load.
TEST(CommunityHub, EmptyBoardsAskForTheProfile) {
    HubRig rig;
    rig.signInAs("me");
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_FALSE(rig.hub->loadFailed());
    EXPECT_TRUE(rig.texts(rig.hub->boardSection()).contains(qen("community.leaderboard.empty")));
    // One board filled: no probe.
    HubRig one;
    one.signInAs("me");
    // A single row proves that the backend answers, so the one profile read counted below is that
    // of the first load.
    one.fake.repo->wrong = {wrongRow("a", 1)};
    one.open();
    ASSERT_TRUE(one.settled());
    EXPECT_EQ(one.fake.repo->count("getMyProfile"), 1);
    // The other board has no rows and says so, even though no probe was made.
    one.hub->setTab(1);
    EXPECT_TRUE(one.texts(one.hub->boardSection()).contains(qen("community.leaderboard.empty")));
}

TEST(CommunityHub, SearchWaitsForAPauseAndWritesOnlyTheNewest) {
    HubRig rig;
    rig.signInAs("me");
    // One promise per search text, made by operator[] when the hub first asks for that text. Each
    // request can so be answered on its own and in any order, which is what the stale answers
    // below need.
    std::map<std::string, Promise<std::vector<cm::PlayerRow>>> pending;
    rig.fake.repo->searchHook = [&](const std::string& q) { return pending[q].future(); };
    rig.open();
    ASSERT_TRUE(rig.settled());
    // Typed faster than the pause: no event runs between the keys, so no
    // earlier text can be sent, however slow the machine.
    for (const char* step : {"m", "ma", "mav", "  mave  "}) rig.hub->setQuery(step);
    // With nothing after the colon the count takes in searches for all texts, so 1 means that "m",
    // "ma" and "mav" were never sent. The next check shows that the spaces around "mave" were cut
    // off.
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("search:") == 1; }));
    EXPECT_EQ(rig.fake.repo->count("search:mave"), 1);
    // A newer search starts; the older answer arrives last and is dropped.
    rig.hub->setQuery("maverick");
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("search:maverick") == 1; }));
    pending["maverick"].setValue({player("p2", "Maverick")});
    ASSERT_TRUE(waitFor([&] { return rig.hub->searchResults().size() == 1; }));
    // Two hits against the one already shown: if this late answer were written, the size alone
    // would give it away.
    pending["mave"].setValue({player("p1", "Maven"), player("p3", "Mavis")});
    // The late answer must have had its chance to be handled. Without this the checks below could
    // pass simply because nothing had run yet.
    drainEvents();
    ASSERT_EQ(rig.hub->searchResults().size(), 1u);
    EXPECT_EQ(rig.hub->searchResults()[0].userId, "p2");

    // Clearing while a request runs: its answer is ignored, the list goes.
    rig.hub->setQuery("goose");
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("search:goose") == 1; }));
    rig.hub->searchClear()->click();
    pending["goose"].setValue({player("p4", "Goose")});
    drainEvents();
    EXPECT_TRUE(rig.hub->searchResults().empty());
    EXPECT_TRUE(rig.hub->searchResultsBox()->findChildren<QWidget*>("searchRow").isEmpty());

    // Only spaces: the clear button shows, nothing is sent.
    const int sent = rig.fake.repo->count("search:");
    rig.hub->setQuery("   ");
    // There is no event to wait for when nothing should happen, so this waits out the pause and a
    // margin of 80 ms.
    QTest::qWait(CommunityView::SEARCH_PAUSE_MS + 80);
    EXPECT_TRUE(rig.hub->searchClear()->isVisibleTo(rig.hub.get()));
    EXPECT_EQ(rig.fake.repo->count("search:"), sent);
}

TEST(CommunityHub, SearchTextsForEmptyFailedAndSignedOut) {
    {
        HubRig rig;
        rig.signInAs("me");
        rig.open();
        ASSERT_TRUE(rig.settled());
        rig.hub->setQuery("nobody");
        ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("search:") == 1; }));
        EXPECT_TRUE(waitFor([&] { return rig.texts(rig.hub->searchResultsBox()).contains(qen("community.search.empty")); }));
        // No player is set in the fake, so the first search found nobody. With the profile
        // unreadable as well, the next one must end as failed, because "nobody found" would be a
        // wrong answer when the backend cannot be asked. The text is a new one so that a new
        // search starts.
        rig.fake.repo->profileFails = true;
        rig.hub->setQuery("nobody2");
        ASSERT_TRUE(waitFor([&] { return rig.hub->searchFailed(); }));
        EXPECT_TRUE(rig.texts(rig.hub->searchResultsBox()).contains(qen("community.loadFailed")));
    }
    {
        HubRig rig;
        // A refused guest leaves the hub with a backend but without an account. The search field
        // still takes text; the hub answers with a hint and sends nothing.
        rig.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::RateLimited{}}); };
        rig.open();
        ASSERT_TRUE(rig.settled());
        rig.hub->setQuery("ace");
        QTest::qWait(CommunityView::SEARCH_PAUSE_MS + 80);
        EXPECT_EQ(rig.fake.repo->count("search:"), 0);
        EXPECT_TRUE(rig.texts(rig.hub->searchResultsBox()).contains(qen("community.signInToSearch")));
    }
}

TEST(CommunityHub, OptInSavesRunStrictlyInClickOrder) {
    HubRig rig;
    rig.signInAs("me");
    // One promise for each save the hub has started, so the size is the number of saves sent so
    // far. A deque does not move its elements when it grows at the end.
    std::deque<Promise<bool>> pending;
    rig.fake.repo->optInHook = [&](bool v) {
        // Stores the value as the backend would, so that a profile read after the save agrees with
        // it.
        rig.fake.repo->profile->leaderboardOptIn = v;
        pending.emplace_back();
        return pending.back().future();
    };
    rig.open();
    ASSERT_TRUE(rig.settled());
    // Three clicks with no event in between. The switch follows the last click at once, while the
    // saves behind it are still waiting in line.
    rig.hub->setOptIn(true);
    rig.hub->setOptIn(false);
    rig.hub->setOptIn(true);
    EXPECT_TRUE(rig.hub->optIn());
    ASSERT_TRUE(waitFor([&] { return pending.size() == 1; }));
    // Time in which a second save would go out if the line did not hold it back.
    QTest::qWait(30);
    EXPECT_EQ(pending.size(), 1u);  // the next waits for this one
    // The size has to pass through 1, 2 and 3 in turn: a save may start only after the one before
    // it was answered.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitFor([&] { return pending.size() == i + 1; })) << i;
        pending[i].setValue(true);
    }
    // One load from opening and one after each of the three saves make 4. Waiting for the fourth
    // also makes sure that the last save has been dealt with before the state is checked.
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("wrongToday") == 4; }));
    std::vector<std::string> order;
    for (const auto& c : rig.fake.repo->calls)
        if (c.rfind("optIn:", 0) == 0) order.push_back(c);
    // All three are sent, although the first and the last ask for the same value. Folding them
    // into one would break this check.
    EXPECT_EQ(order, (std::vector<std::string>{"optIn:on", "optIn:off", "optIn:on"}));
    EXPECT_TRUE(rig.hub->optIn());
    EXPECT_TRUE(rig.hub->optInBestaetigt());
    EXPECT_FALSE(rig.hub->optInFehler());
}

TEST(CommunityHub, RefusedOptInFallsBackAndSaysSo) {
    HubRig rig;
    rig.signInAs("me");
    // The future succeeds with false, so this is a refusal by the backend and not a failed call.
    // The switch must go back to off, and the boards are not fetched again because nothing has
    // changed for them.
    rig.fake.repo->optInHook = [](bool) { return readyFuture(false); };
    rig.open();
    ASSERT_TRUE(rig.settled());
    const int loads = rig.fake.repo->count("wrongToday");
    rig.hub->setOptIn(true);
    ASSERT_TRUE(waitFor([&] { return rig.hub->optInFehler().has_value(); }));
    EXPECT_FALSE(rig.hub->optIn());
    EXPECT_EQ(*rig.hub->optInFehler(), qen("community.optInFailed"));
    EXPECT_EQ(rig.fake.repo->count("wrongToday"), loads);
    EXPECT_NE(rig.hub->bannerSlot()->findChild<QWidget*>("optInError"), nullptr);
}

TEST(CommunityHub, BlockHidesAtOnceThenReloadsAndSearchesAgain) {
    HubRig rig;
    rig.signInAs("me");
    rig.fake.repo->wrong = {wrongRow("a", 5), wrongRow("bad", 4), wrongRow("c", 3)};
    // The same pilot stands on both boards and in the search, since a block has to take them out
    // of all three places.
    rig.fake.repo->xp = {xpRow("bad", 500)};
    rig.fake.repo->players = {player("bad", "Bandit")};
    rig.open();
    ASSERT_TRUE(rig.settled());
    rig.hub->setQuery(" band ");
    ASSERT_TRUE(waitFor([&] { return rig.hub->searchResults().size() == 1; }));
    // Holds back the reload that follows the block, so that the hiding can be checked while the
    // old rows are still all the hub has. The hook is set only now, because the first load has to
    // go through normally.
    std::optional<Promise<std::vector<cm::LeaderboardWrongRow>>> reload;
    reload.emplace();
    rig.fake.repo->wrongHook = [&] { return reload->future(); };
    QMenu* menu = rig.hub->pilotMenuFor("bad", HinweisOrt::suche);
    ASSERT_NE(menu, nullptr);
    // The menu entry only notes whom to block and asks. Nothing is sent until the confirm button
    // is clicked.
    menu->findChild<QAction*>("blockAction")->trigger();
    ASSERT_TRUE(rig.hub->blockZiel());
    ASSERT_NE(rig.hub->blockConfirm(), nullptr);
    rig.hub->blockConfirm()->findChild<QPushButton*>("confirmBlock")->click();
    ASSERT_TRUE(waitFor([&] { return rig.hub->blockiert().count("bad") == 1; }));
    // A wait that is meant to fail: for 50 ms no new target may turn up, so the question does not
    // come back once it was answered.
    EXPECT_FALSE(waitFor([&] { return rig.hub->blockZiel().has_value(); }, 50));
    // Gone from both boards and the results before the reload has ended.
    EXPECT_TRUE(rig.hub->loadingBoard());
    EXPECT_TRUE(rig.hub->shownResults().empty());
    // The blocked pilot is the only row of this board, so hiding them leaves it empty.
    rig.hub->setTab(1);
    EXPECT_TRUE(rig.hub->boardEntries().empty());
    rig.hub->setTab(0);
    const int searches = rig.fake.repo->count("search:");
    // Later loads take the fake's own rows again. The one already running still waits for the
    // promise.
    rig.fake.repo->wrongHook = nullptr;
    // The answer still contains the blocked pilot, so the hub has to filter it by itself. Of a,
    // bad and c the rows a and c remain, and c moves from index 2 to index 1.
    reload->setValue({wrongRow("a", 5), wrongRow("bad", 4), wrongRow("c", 3)});
    ASSERT_TRUE(waitFor([&] { return !rig.hub->loadingBoard(); }));
    auto entries = rig.hub->boardEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].userId, "c");  // ranks close up
    EXPECT_TRUE(waitFor([&] { return rig.fake.repo->count("search:") == searches + 1; }));
    EXPECT_EQ(rig.fake.repo->calls.back(), "search:band");  // trimmed, as typed
    EXPECT_FALSE(rig.hub->zeilenHinweis());
}

TEST(CommunityHub, ReportOncePerVisitWithTheNoteInItsList) {
    HubRig rig;
    rig.signInAs("me");
    rig.fake.repo->wrong = {wrongRow("p", 2)};
    rig.fake.repo->players = {player("p", "Pete")};
    rig.open();
    ASSERT_TRUE(rig.settled());
    rig.hub->setQuery("pe");
    ASSERT_TRUE(waitFor([&] { return rig.hub->searchResults().size() == 1; }));
    // The first report is refused, the second accepted. A refused one must not mark the pilot as
    // reported, or there could be no second try.
    rig.fake.repo->reportOk = false;
    rig.hub->pilotMenuFor("p", HinweisOrt::suche)->findChild<QAction*>("reportAction")->trigger();
    ASSERT_TRUE(waitFor([&] { return rig.hub->zeilenHinweis().has_value(); }));
    EXPECT_EQ(rig.hub->zeilenHinweis()->ort, HinweisOrt::suche);
    EXPECT_EQ(rig.hub->zeilenHinweis()->text, qen("community.actionFailed"));
    // The pilot is in both lists, but the note belongs to the one whose menu was used. A note
    // without its place would appear twice.
    EXPECT_TRUE(rig.texts(rig.hub->searchResultsBox()).contains(qen("community.actionFailed")));
    EXPECT_FALSE(rig.texts(rig.hub->boardSection()).contains(qen("community.actionFailed")));
    rig.fake.repo->reportOk = true;
    // The second try comes from the other list, and the note's place has to move there with it.
    rig.hub->pilotMenuFor("p", HinweisOrt::bestenliste)->findChild<QAction*>("reportAction")->trigger();
    ASSERT_TRUE(waitFor([&] { return rig.hub->gemeldet().count("p") == 1; }));
    EXPECT_EQ(rig.hub->zeilenHinweis()->ort, HinweisOrt::bestenliste);
    // Being reported belongs to the pilot and not to the row, so the entry is turned off in both
    // lists, whichever one the report came from.
    for (auto ort : {HinweisOrt::bestenliste, HinweisOrt::suche}) {
        QAction* a = rig.hub->pilotMenuFor("p", ort)->findChild<QAction*>("reportAction");
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->text(), qen("community.reported"));
    }
    EXPECT_EQ(rig.fake.repo->count("reportUser:p"), 2);
}

TEST(CommunityHub, FeedTabsTilesAndReload) {
    HubRig rig;
    rig.signInAs("me");
    // One comment, one question and one topic, so a tab that shows more than a single tile has
    // mixed in another kind.
    CommunityCore::ProfilFeed feed;
    palomir::trainer::usecase::FeedKommentar k;
    k.id = "k1";
    k.questionId = "Q7";
    k.text = "Remember the 1:60 rule";
    k.frageText = "What is the 1:60 rule?";
    k.fach = palomir::trainer::domain::Subject::NAVIGATION;
    feed.kommentare = {k};
    feed.fragen = {{"Q7", std::nullopt, std::nullopt, 1}};
    // The numbers are the comments and the pilots of the topic, and come back as the two lines of
    // the tile's text further down.
    feed.themen = {{palomir::trainer::domain::Subject::METEOROLOGY, 12, 4, std::nullopt}};
    rig.fake.feed = feed;
    rig.open();
    ASSERT_TRUE(rig.settled());
    ASSERT_TRUE(rig.hub->feedSection()->isVisibleTo(rig.hub.get()));
    auto tiles = rig.visible(rig.hub->feedSection(), "feedTile");
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_TRUE(rig.texts(rig.hub->feedSection()).contains("What is the 1:60 rule?"));
    rig.hub->setFeedTab(1);
    auto texts = rig.texts(rig.hub->feedSection());
    EXPECT_TRUE(texts.contains("Q7"));  // no text: the id is the title
    EXPECT_TRUE(texts.contains(QStringLiteral("1 \u00B7 Comments")));
    rig.hub->setFeedTab(2);
    tiles = rig.visible(rig.hub->feedSection(), "feedTile");
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(tiles[0]), nullptr);  // a topic tile does nothing
    EXPECT_TRUE(rig.texts(rig.hub->feedSection()).contains(QStringLiteral("12 \u00B7 Comments\n4 \u00B7 Pilots")));

    // Opening a question's comments; closing them reloads the feed once.
    rig.hub->setFeedTab(0);
    const int before = rig.fake.repo->count("listComments");
    auto* tile = qobject_cast<QAbstractButton*>(rig.hub->feedSection()->findChild<QWidget*>("feedTile"));
    ASSERT_NE(tile, nullptr);
    // A reload that works would bring the same feed and look like no reload at all. Making it fail
    // leaves a trace: the feed goes from a value to none once the sheet is closed.
    rig.fake.feedFails = true;
    tile->click();
    ASSERT_NE(rig.hub->commentsSheet(), nullptr);
    EXPECT_EQ(rig.hub->offeneFrage(), std::optional<std::string>("Q7"));
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("listComments") == before + 1; }));
    rig.hub->commentsSheet()->close();
    ASSERT_TRUE(waitFor([&] { return !rig.hub->feed().has_value(); }));
    EXPECT_FALSE(rig.hub->offeneFrage());
    EXPECT_TRUE(rig.texts(rig.hub->feedSection()).contains(qen("profile.empty")));
}

TEST(CommunityHub, SignOutElsewhereProvidesAGuestAgain) {
    HubRig rig;
    rig.signInAs("me");
    rig.open();
    ASSERT_TRUE(rig.settled());
    // Nothing is called on the hub here. The account vanishes in the fake, and the hub has to
    // notice that by itself and ask for a guest.
    rig.fake.signedIn.reset();
    rig.fake.repo->profile.reset();
    // Wait for the new request first: settled() may still be true from the old account and would
    // then return too early.
    ASSERT_TRUE(waitFor([&] { return rig.fake.ensures >= 1; }));
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.hub->myUserId(), std::optional<std::string>("guest-1"));
}

// Without a keyring the student hears that a guest lasts only this run
// before one is made, makes it with the button, and is offered an e-mail.
TEST(CommunityHub, WithoutAKeyringTheGuestWaitsForTheStudent) {
    HubRig r;
    r.fake.secretsForgotten = true;
    r.open();
    ASSERT_TRUE(r.settled());
    EXPECT_EQ(r.fake.ensures, 0) << "a guest was made before the student was told";
    EXPECT_EQ(r.hub->slot(), Slot::signIn);
    ASSERT_EQ(r.visible(r.hub.get(), "keyringBanner").size(), 1);
    EXPECT_TRUE(r.texts(r.hub.get()).contains(QString::fromStdString(en("community.keyringNote"))));
    // Looked up among the visible widgets, so the test clicks a button the student can really see.
    auto buttons = r.visible(r.hub.get(), "continueGuestButton");
    ASSERT_EQ(buttons.size(), 1);
    static_cast<QAbstractButton*>(buttons[0])->click();
    // Both parts are needed: the count shows that the request was made, istGast() that its result
    // has reached the hub.
    ASSERT_TRUE(waitFor([&] { return r.fake.ensures == 1 && r.hub->istGast(); }));
    ASSERT_TRUE(r.settled());
    // The note stays once the guest exists, since the account is still lost at the end of the run.
    // What changes is the offer beside it, from making a guest to securing it.
    ASSERT_EQ(r.visible(r.hub.get(), "keyringBanner").size(), 1);
    auto secure = r.visible(r.hub.get(), "secureGuestButton");
    ASSERT_EQ(secure.size(), 1);
    static_cast<QAbstractButton*>(secure[0])->click();
    ASSERT_TRUE(r.hub->accountSheets()->sheet().has_value());
    EXPECT_EQ(r.hub->accountSheets()->sheet()->kind, AccountSheet::Kind::sichern);
    closeDialogs();
}

// The keyring's first call may still be under way when the hub opens: no
// guest is made until it answers, and one that does not keep it is said first.
TEST(CommunityHub, TheGuestWaitsForTheKeyringsFirstAnswer) {
    HubRig r;
    Promise<void> asked;
    r.fake.checkSecrets = [&] { return asked.future(); };
    r.open();
    // Lets the hub get as far as it can. Without this the count would be 0 only because nothing
    // had started.
    drainEvents();
    EXPECT_EQ(r.fake.ensures, 0);
    // Set before the answer is given. The promise carries no value, so the hub can learn the
    // outcome only by looking at this state afterwards.
    r.fake.secretsForgotten = true;  // the call timed out
    asked.setValue();
    ASSERT_TRUE(r.settled());
    EXPECT_EQ(r.fake.ensures, 0) << "a guest was made before the student was told";
    ASSERT_EQ(r.visible(r.hub.get(), "keyringBanner").size(), 1);
    EXPECT_EQ(r.visible(r.hub.get(), "continueGuestButton").size(), 1);
}

// With a keyring nothing is said and the guest comes at once.
TEST(CommunityHub, WithAKeyringNoNoteAndTheGuestComesAtOnce) {
    HubRig r;
    r.open();
    ASSERT_TRUE(r.settled());
    // Exactly one request. settled() would hold just as well if the guest had been asked for
    // twice.
    EXPECT_EQ(r.fake.ensures, 1);
    EXPECT_TRUE(r.visible(r.hub.get(), "keyringBanner").isEmpty());
}

// Tab reaches the hub's controls in reading order, each with a ring.
TEST(CommunityHub, TabWalksEveryControlInOrderWithARing) {
    HubRig r;
    r.signInAs("me-1");
    // Both rows belong to other pilots, because the own row has no menu.
    r.fake.repo->wrong = {wrongRow("u1", 9), wrongRow("u2", 4)};
    r.open({1024, 1400});
    ASSERT_TRUE(r.settled());
    apptest::expectTabWalk(r.hub.get(), 5, "community");
}

// Turning the opt-in switch with Space keeps the focus on it, and the next
// Tab goes on in the layout: the card is not built again around it.
TEST(CommunityHub, SpaceOnTheOptInSwitchKeepsTheFocusThere) {
    HubRig r;
    r.signInAs("me");
    CommunityCore::ProfilFeed feed;
    // Gives the hub a feed below the card, so that there is a control for the last Tab to land on.
    feed.fragen = {{"Q7", std::string("A question"), std::nullopt, 1}};
    r.fake.feed = feed;
    r.fake.repo->wrong = {wrongRow("u1", 9)};
    r.open({1024, 1400});
    ASSERT_TRUE(r.settled());
    // focusWidget() reports the focus of the active window, so without an active hub the check
    // after setFocus() could not hold.
    QApplication::setActiveWindow(r.hub.get());
    auto* toggle = r.hub->bannerSlot()->findChild<QAbstractButton*>("optInSwitch");
    ASSERT_NE(toggle, nullptr);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), toggle);
    const int loads = r.fake.repo->count("wrongToday");
    QTest::keyClick(toggle, Qt::Key_Space);
    // Waits for everything the switch sets off: the save is confirmed, the boards are fetched once
    // more and that load has ended. Building the card anew at any of these points would delete the
    // switch and take the focus with it.
    ASSERT_TRUE(waitFor([&] { return r.hub->optInBestaetigt() && r.fake.repo->count("wrongToday") == loads + 1 && !r.hub->loadingBoard(); }));
    drainEvents();
    EXPECT_TRUE(r.hub->optIn());
    // The pointer is compared and not the name, since a switch built anew would carry the same
    // object name.
    EXPECT_EQ(QApplication::focusWidget(), toggle) << "focus went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(toggle->isChecked());
    QTest::keyClick(toggle, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "feedTab0");  // the next control below the card
}

// Rows and the card stay while their player does: a content change does not
// make an avatar anew, which would fetch its picture again.
TEST(CommunityHub, AContentChangeKeepsEveryAvatar) {
    HubRig r;
    r.signInAs("me");
    const std::string pic = "https://backend.example.org/storage/v1/object/public/avatars/";
    r.fake.repo->profile->avatarUrl = pic + "me.png";
    auto row = wrongRow("u1", 9, "Pete");
    row.avatarUrl = pic + "u1.png";
    r.fake.repo->wrong = {row, wrongRow("u2", 4)};
    r.open({1024, 1400});
    ASSERT_TRUE(r.settled());
    auto avatars = [&] {
        // A QPointer turns null when its widget is deleted. An avatar that was replaced is thus
        // noticed even if the new one happens to get the same address.
        std::vector<QPointer<CommunityAvatar>> out;
        for (auto* a : r.hub->findChildren<CommunityAvatar*>())
            if (a->isVisibleTo(r.hub.get())) out.emplace_back(a);
        return out;
    };
    const auto before = avatars();
    ASSERT_EQ(before.size(), 3u);  // the card and two rows
    // A report note, a reload of the boards with a new count, an opt-in.
    r.hub->pilotMenuFor("u1", HinweisOrt::bestenliste)->findChild<QAction*>("reportAction")->trigger();
    ASSERT_TRUE(waitFor([&] { return r.hub->gemeldet().count("u1") == 1; }));
    // Only the count changes, from 4 to 12, so the row needs a new text but not a new avatar. It
    // stays at index 1 although 12 is more than the 9 above it: the hub keeps the order the
    // backend sends.
    r.fake.repo->wrong[1].wrong = 12;
    // The confirmed save is what makes the boards load again and brings in the new count.
    r.hub->setOptIn(true);
    ASSERT_TRUE(waitFor([&] { return r.hub->optInBestaetigt() && !r.hub->loadingBoard(); }));
    drainEvents();
    ASSERT_EQ(r.hub->boardEntries().at(1).metric, "12 " + en("community.metric.wrong"));
    // The old avatars must be alive and still shown. The count after the loop then rules out that
    // new ones were added beside them.
    for (const auto& a : before) EXPECT_TRUE(a && a->isVisibleTo(r.hub.get()));
    EXPECT_EQ(avatars().size(), 3u);
}

// The row menu: report with a flag, block with a raised hand in the
// destructive role.
TEST(CommunityHub, PilotMenuEntriesCarryTheirSymbolsAndRole) {
    HubRig r;
    r.signInAs("me");
    r.fake.repo->wrong = {wrongRow("u1", 9)};
    r.open();
    ASSERT_TRUE(r.settled());
    QMenu* menu = r.hub->pilotMenuFor("u1", HinweisOrt::bestenliste);
    ASSERT_NE(menu, nullptr);
    auto* report = menu->findChild<QAction*>("reportAction");
    auto* block = menu->findChild<QAction*>("blockAction");
    ASSERT_TRUE(report && block);
    EXPECT_FALSE(report->icon().isNull());
    EXPECT_FALSE(block->icon().isNull());
    EXPECT_FALSE(community::isDestructive(report));
    EXPECT_TRUE(community::isDestructive(block));
    EXPECT_EQ(report->text(), qen("community.reportUser"));
    EXPECT_EQ(block->text(), qen("community.blockUser"));
}

// Topic tiles open nothing but wear the same accent border as the others.
TEST(CommunityHub, TopicTilesHaveTheAccentBorder) {
    HubRig r;
    r.signInAs("me");
    CommunityCore::ProfilFeed feed;
    feed.fragen = {{"Q7", std::string("A question"), std::nullopt, 1}};
    feed.themen = {{palomir::trainer::domain::Subject::METEOROLOGY, 12, 4, std::nullopt}};
    r.fake.feed = feed;
    r.open({1024, 1400});
    ASSERT_TRUE(r.settled());
    // Takes the colour of the pixel at the middle of the tile's top edge, away from the corners,
    // where the border runs.
    auto edge = [&] {
        auto tiles = r.visible(r.hub->feedSection(), "feedTile");
        EXPECT_EQ(tiles.size(), 1);
        // EXPECT does not leave the lambda, and ASSERT cannot be used in one that returns a value.
        // An empty list therefore has to return here, before tiles[0] is read.
        if (tiles.empty()) return QColor();
        const QImage img = tiles[0]->grab().toImage();
        return QColor(img.pixel(img.width() / 2, 0));
    };
    r.hub->setFeedTab(1);
    const QColor question = edge();
    r.hub->setFeedTab(2);
    const QColor topic = edge();
    // The tiles are compared with each other, so the test need not know the accent colour. Two
    // invalid colours would be equal as well, but then the size check has already failed.
    EXPECT_EQ(topic, question);
}

TEST(CommunityHub, DestinationsAndBack) {
    HubRig rig;
    // The ways to the flight schools, to the logbook and back must work without a backend and
    // without an account.
    rig.fake.backend = false;
    rig.open({900, 1200});
    ASSERT_TRUE(rig.settled());
    rig.hub->destinations()->findChild<QAbstractButton*>("flightSchoolsPill")->click();
    rig.hub->destinations()->findChild<QAbstractButton*>("logbookPill")->click();
    rig.hub->backButton()->click();
    EXPECT_EQ(rig.schools, 1);
    EXPECT_EQ(rig.logbook, 1);
    EXPECT_EQ(rig.back, 1);
    auto* a = rig.hub->destinations()->findChild<QWidget*>("flightSchoolsPill");
    auto* b = rig.hub->destinations()->findChild<QWidget*>("logbookPill");
    EXPECT_EQ(a->y(), b->y());  // wide: side by side
    // The same two buttons are looked at before and after, so the layout has to move them and must
    // not build new ones.
    rig.hub->resize(300, 1200);
    QApplication::processEvents();
    // A second turn, because handling the new size can post further layout work.
    QApplication::processEvents();
    EXPECT_LT(a->y(), b->y());  // narrow: stacked
}

}  // namespace
}  // namespace communitytest
