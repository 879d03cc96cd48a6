// The hub's flows on their own, without a widget.
#include <gtest/gtest.h>

#include "app/community/CommunityHubModel.h"
#include "tests/app/community/CommunityFixture.h"

namespace communitytest {
namespace {

using Slot = CommunityHubModel::Slot;

struct ModelRig {
    FakeCore fake;
    std::unique_ptr<CommunityHubModel> model;
    bool sheetUp = false;
    void make() {
        model = std::make_unique<CommunityHubModel>(fake.core());
        model->setSheetUp([this] { return sheetUp; });
    }
    // Runs `flow` and waits until it says it is done.
    bool run(const std::function<void(CommunityHubModel::Done)>& flow) {
        bool done = false;
        flow([&] { done = true; });
        return waitFor([&] { return done; });
    }
};

// Entry: a session loads; none provides a guest; no backend shows signed out.
TEST(CommunityHubModel, EntryFindsOrMakesTheAccount) {
    struct Case {
        const char* what;
        std::function<void(ModelRig&)> setUp;
        Slot slot;
        int ensures;
        std::optional<std::string> user;
    } cases[] = {
        {"session",
         [](ModelRig& r) {
             r.fake.signedIn = user("me");
             r.fake.repo->profile = myProfile("me");
         },
         Slot::identity, 0, "me"},
        {"no session", [](ModelRig&) {}, Slot::identity, 1, "guest-1"},
        {"no backend", [](ModelRig& r) { r.fake.backend = false; }, Slot::signIn, 0, std::nullopt},
        {"guest refused",
         [](ModelRig& r) { r.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::RateLimited{}}); }; },
         Slot::kontoProblem, 1, std::nullopt},
    };
    for (auto& c : cases) {
        ModelRig r;
        c.setUp(r);
        r.make();
        ASSERT_TRUE(r.run([&](auto done) { r.model->betreten(done); })) << c.what;
        EXPECT_EQ(r.model->slot(), c.slot) << c.what;
        EXPECT_EQ(r.fake.ensures, c.ensures) << c.what;
        EXPECT_EQ(r.model->myUserId(), c.user) << c.what;
        EXPECT_FALSE(r.model->bereitstellen()) << c.what;
        EXPECT_FALSE(r.model->loadingBoard()) << c.what;
        EXPECT_EQ(r.model->feed().has_value(), r.fake.backend) << c.what;
    }
}

// While the guest is being made the slot says so; the watch changes nothing
// then; a guest without a pilot name gets one from a second call.
TEST(CommunityHubModel, GuestIsPreparedThenNamed) {
    ModelRig r;
    Promise<auth::GuestAccountResult> pending;
    int calls = 0;
    r.fake.ensure = [&] {
        if (++calls == 1) return pending.future();
        r.fake.repo->profile->username = "Pilot_7";
        return readyFuture(auth::GuestAccountResult{guest::AlreadySignedIn{}});
    };
    r.make();
    bool done = false;
    r.model->betreten([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return r.model->bereitstellen(); }));
    EXPECT_EQ(r.model->slot(), Slot::preparing);
    ASSERT_TRUE(r.run([&](auto d) { r.model->sitzungGewechselt(true, d); }));
    EXPECT_EQ(r.fake.repo->count("getMyProfile"), 0);
    r.fake.signedIn = user("guest-3", true);
    r.fake.repo->profile = myProfile("guest-3", std::nullopt);
    pending.setValue(auth::GuestAccountResult{guest::CreatedGuest{}});
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(r.model->istGast());
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(r.model->profile());
    EXPECT_EQ(r.model->profile()->username, std::optional<std::string>("Pilot_7"));
    EXPECT_TRUE(r.model->hasUsername());
}

// A block hides the player at once, then reloads the boards and searches
// again; a refused block says so and hides nothing.
TEST(CommunityHubModel, BlockHidesAtOnceOrSaysItFailed) {
    for (bool ok : {true, false}) {
        ModelRig r;
        r.fake.signedIn = user("me");
        r.fake.repo->profile = myProfile("me");
        r.fake.repo->wrong = {wrongRow("a", 3), wrongRow("bad", 2)};
        r.fake.repo->blockOk = ok;
        r.make();
        ASSERT_TRUE(r.run([&](auto d) { r.model->loadAll(d); }));
        const int loads = r.fake.repo->count("wrongToday");
        r.model->blockieren(PilotRef{"bad", "B", HinweisOrt::bestenliste});
        ASSERT_TRUE(waitFor([&] { return r.fake.repo->count("block:bad") == 1; }));
        if (ok) {
            ASSERT_TRUE(waitFor([&] { return r.model->blockiert().count("bad") == 1; }));
            ASSERT_EQ(r.model->boardEntries().size(), 1u);
            EXPECT_EQ(r.model->boardEntries()[0].userId, "a");
            EXPECT_TRUE(waitFor([&] { return r.fake.repo->count("wrongToday") == loads + 1 && !r.model->loadingBoard(); }));
            EXPECT_FALSE(r.model->zeilenHinweis());
        } else {
            ASSERT_TRUE(waitFor([&] { return r.model->zeilenHinweis().has_value(); }));
            EXPECT_EQ(r.model->zeilenHinweis()->text, qen("community.actionFailed"));
            EXPECT_TRUE(r.model->blockiert().empty());
            EXPECT_EQ(r.model->boardEntries().size(), 2u);
            EXPECT_EQ(r.fake.repo->count("wrongToday"), loads);
        }
    }
}

// Only the newest load writes: a board load or a search overtaken by a
// newer one is dropped when it ends late.
TEST(CommunityHubModel, AnOvertakenLoadIsDropped) {
    ModelRig r;
    r.fake.signedIn = user("me");
    r.fake.repo->profile = myProfile("me");
    r.make();
    ASSERT_TRUE(r.run([&](auto d) { r.model->loadAll(d); }));

    std::deque<Promise<std::vector<cm::LeaderboardWrongRow>>> boards;
    r.fake.repo->wrongHook = [&] {
        boards.emplace_back();
        return boards.back().future();
    };
    int ended = 0;
    r.model->reloadBoard([&] { ++ended; });
    r.model->reloadBoard([&] { ++ended; });
    ASSERT_EQ(boards.size(), 2u);
    boards[1].setValue({wrongRow("new", 1)});
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    boards[0].setValue({wrongRow("old", 1)});
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
    ASSERT_EQ(r.model->wrongRows().size(), 1u);
    EXPECT_EQ(r.model->wrongRows()[0].userId, "new");
    EXPECT_FALSE(r.model->loadingBoard());

    std::map<std::string, Promise<std::vector<cm::PlayerRow>>> searches;
    r.fake.repo->searchHook = [&](const std::string& q) { return searches[q].future(); };
    r.model->scheduleSearch("first");
    ASSERT_TRUE(waitFor([&] { return searches.count("first") == 1; }));
    r.model->scheduleSearch("second");
    ASSERT_TRUE(waitFor([&] { return searches.count("second") == 1; }));
    cm::PlayerRow p;
    p.userId = "p2";
    p.username = "Second";
    searches["second"].setValue({p});
    ASSERT_TRUE(waitFor([&] { return r.model->searchResults().size() == 1; }));
    p.userId = "p1";
    searches["first"].setValue({p});
    drainEvents();
    ASSERT_EQ(r.model->searchResults().size(), 1u);
    EXPECT_EQ(r.model->searchResults()[0].userId, "p2");
    // Emptying the field drops a search still waiting for its pause.
    r.model->scheduleSearch("third");
    r.model->scheduleSearch("  ");
    EXPECT_TRUE(r.model->searchResults().empty());
}

// A sign-out seen by the watch provides a guest again, unless a sheet is up
// or the student left on purpose; then it only reloads.
TEST(CommunityHubModel, SignOutEnterAgainOnlyWhenNothingStandsInTheWay) {
    for (int variant = 0; variant < 3; ++variant) {
        ModelRig r;
        r.fake.signedIn = user("me");
        r.fake.repo->profile = myProfile("me");
        r.make();
        ASSERT_TRUE(r.run([&](auto d) { r.model->betreten(d); }));
        r.fake.signedIn.reset();
        r.fake.repo->profile.reset();
        if (variant == 1) r.sheetUp = true;
        if (variant == 2) r.model->setOffeneFrage(std::string("Q1"));
        ASSERT_TRUE(r.run([&](auto d) { r.model->sitzungGewechselt(false, d); })) << variant;
        EXPECT_EQ(r.fake.ensures, variant == 0 ? 1 : 0) << variant;
        EXPECT_EQ(r.model->myUserId(), variant == 0 ? std::optional<std::string>("guest-1") : std::nullopt) << variant;
    }
}

}  // namespace
}  // namespace communitytest
