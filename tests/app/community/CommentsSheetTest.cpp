/*
 * Drives a real comments sheet against the fake community core and checks what it shows and which
 * calls it makes. A test prepares the fake, opens the sheet, waits until loading and posting are
 * over, then reads the content area, the composer and the log of repository calls. The sheet
 * settles the account first and fetches comments only with a session; accepted rules decide
 * whether the composer takes input. Later tests hold answers back to make loads overlap or outlive
 * the sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/accounts/AccountSheets.h"
#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentRowView.h"
#include "app/community/CommentsSheet.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/QVWrapText.h"
#include <QLineEdit>
#include "app/design/QVPressStyle.h"
#include "tests/app/community/CommunityFixture.h"

namespace communitytest {
namespace {

using Content = CommentsSheet::Content;
using Composer = CommentsSheet::Composer;

// Owns one fake core and the sheet that runs on it. The callbacks inside the sheet's core point
// into fake, and the dismiss callback captures this, so a rig must stay where it was built and
// fake must outlive the sheet.
struct SheetRig {
    FakeCore fake;
    std::unique_ptr<CommentsSheet> sheet;
    int dismissed = 0;

    // Whatever the entry depends on, such as the session, accepted rules or hooks, has to be set
    // before this call.
    void open(std::string question = "Q1") {
        sheet = std::make_unique<CommentsSheet>(fake.core(), std::move(question), [this] { ++dismissed; });
        sheet->resize(640, 760);
        sheet->show();
    }
    bool settled() { return waitFor([&] { return !sheet->loading() && !sheet->posting(); }); }
    // Sets the user and the profile together so that their ids match. Passing nullopt as the name
    // gives an account without a username.
    void signInAs(std::string id, bool asGuest = false, std::optional<std::string> name = "Ace_1") {
        fake.signedIn = user(id, asGuest);
        fake.repo->profile = myProfile(id, std::move(name));
    }
    // The sheet goes first, while fake is still whole; then the dialogs left open are closed so
    // that none reaches into the next test.
    ~SheetRig() {
        sheet.reset();
        closeDialogs();
    }
};

TEST(CommentsSheet, WithoutSessionAGuestAccountIsMadeOnce) {
    SheetRig rig;
    rig.fake.repo->comments["Q1"] = {comment("c1", "other", "Mind the QNH")};
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.fake.ensures, 1);
    ASSERT_EQ(rig.fake.events.size(), 1u);
    EXPECT_EQ(rig.fake.events[0].second.at("source"), "comments");
    EXPECT_EQ(rig.sheet->myUserId(), std::optional<std::string>("guest-1"));
    EXPECT_TRUE(rig.sheet->istGast());
    EXPECT_EQ(rig.sheet->content(), Content::list);
    ASSERT_EQ(rig.sheet->rows().size(), 1u);
    // guest-1 has not accepted the rules in this test's own store, so the composer asks for them
    // even though the list is already shown.
    EXPECT_EQ(rig.sheet->composer(), Composer::rules);
}

// Without a keyring the sheet says so before a guest is made, and makes it
// with the button.
TEST(CommentsSheet, WithoutAKeyringTheGuestWaitsForTheStudent) {
    SheetRig rig;
    rig.fake.secretsForgotten = true;
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.fake.ensures, 0) << "a guest was made before the student was told";
    EXPECT_EQ(rig.sheet->content(), CommentsSheet::Content::account);
    auto* note = rig.sheet->findChild<QVWrapText*>("stateText");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromStdString(en("community.keyringNote")));
    auto* second = rig.sheet->findChild<QAbstractButton*>("secondButton");
    ASSERT_NE(second, nullptr);
    second->click();
    ASSERT_TRUE(waitFor([&] { return rig.fake.ensures == 1; }));
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.sheet->myUserId(), std::optional<std::string>("guest-1"));
}

// Entry outcomes as pairs of content and composer. The two failed rows differ: an unreadable
// profile leaves no composer, while a network failure during guest creation still offers the
// rules, so a student can accept and write before a user exists.
TEST(CommentsSheet, StatesAfterEntry) {
    struct Case {
        const char* what;
        std::function<void(SheetRig&)> setUp;
        Content content;
        Composer composer;
    } cases[] = {
        {"signed in, no comments", [](SheetRig& r) { r.signInAs("me"); }, Content::empty, Composer::rules},
        {"signed in, profile unreadable, no comments",
         [](SheetRig& r) {
             r.signInAs("me");
             r.fake.repo->profileFails = true;
         },
         Content::failed, Composer::none},
        {"rate limited guest creation",
         [](SheetRig& r) { r.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::RateLimited{}}); }; },
         Content::account, Composer::none},
        {"network failure while creating",
         [](SheetRig& r) { r.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::Failed{"network"}}); }; },
         Content::failed, Composer::rules},
        {"no backend", [](SheetRig& r) { r.fake.backend = false; }, Content::account, Composer::none},
    };
    for (auto& c : cases) {
        SheetRig rig;
        c.setUp(rig);
        rig.open();
        ASSERT_TRUE(rig.settled()) << c.what;
        EXPECT_EQ(rig.sheet->content(), c.content) << c.what;
        EXPECT_EQ(rig.sheet->composer(), c.composer) << c.what;
    }
}

TEST(CommentsSheet, AccountStateOffersWhatTheProblemAllows) {
    {
        SheetRig rig;
        rig.fake.ensure = [] { return readyFuture(auth::GuestAccountResult{guest::RateLimited{}}); };
        rig.open();
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.sheet->kontoProblem()->text, en("guest.error.rateLimited"));
        EXPECT_NE(rig.sheet->signInButton(), nullptr);
        EXPECT_EQ(rig.sheet->secondButton(), nullptr);
        // Comments are never fetched without a session.
        EXPECT_EQ(rig.fake.repo->count("listComments"), 0);
        rig.sheet->signInButton()->click();
        EXPECT_TRUE(rig.sheet->accountSheets()->sheet().has_value());
    }
    {
        SheetRig rig;
        // With this off, hasAuthRepository and hasGuestManager both answer false and the
        // repository is null, so neither signing in nor a second button is offered.
        rig.fake.backend = false;
        rig.open();
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.sheet->signInButton(), nullptr);
        EXPECT_EQ(rig.sheet->secondButton(), nullptr);
    }
}

TEST(CommentsSheet, PostingSendsTheTrimmedTextAndClearsOnlyOnSuccess) {
    SheetRig rig;
    // The id equals FakeRepo's default postAs, so the stored comment comes back as the user's own
    // and its row has no report button.
    rig.signInAs("me");
    rig.fake.rules.store().akzeptieren("me");
    rig.open();
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.sheet->composer(), Composer::input);
    rig.sheet->setDraft("  \n \t ");
    EXPECT_FALSE(rig.sheet->canPost());
    EXPECT_FALSE(rig.sheet->sendButton()->isEnabled());
    // Calling post() directly goes around the disabled button: the draft trims to nothing and must
    // be held back by post() itself.
    rig.sheet->post();
    EXPECT_EQ(rig.fake.repo->count("post:"), 0);

    rig.sheet->setDraft("\n  Use the 1:60 rule  \n");
    rig.sheet->sendButton()->click();
    ASSERT_TRUE(rig.settled());
    // The last logged call is the reload of the list, so the post is the one before it. The reload
    // is needed because Success{} brings no row; the new comment reaches the sheet through
    // listComments.
    EXPECT_EQ(rig.fake.repo->calls[rig.fake.repo->calls.size() - 2], "post:Q1:Use the 1:60 rule");
    EXPECT_EQ(rig.sheet->draft(), "");
    ASSERT_EQ(rig.sheet->comments().size(), 1u);
    EXPECT_EQ(rig.sheet->content(), Content::list);
    // The own comment has no actions.
    ASSERT_EQ(rig.sheet->rows().size(), 1u);
    EXPECT_EQ(rig.sheet->rows()[0]->reportButton(), nullptr);
}

TEST(CommentsSheet, PostFailuresShowTheirLineAndKeepTheDraft) {
    struct Case {
        std::optional<cm::CommentError> error;  // none: the call fails
        QString line;
        bool nameRow;
    } cases[] = {{cm::CommentError::INVALID, qen("community.comments.error.invalid"), false},
                 {cm::CommentError::NEEDS_USERNAME, qen("community.comments.needUsername"), true},
                 {cm::CommentError::RATE_LIMITED, qen("community.comments.error.rateLimited"), false},
                 {cm::CommentError::BLOCKED, qen("community.comments.error.blocked"), false},
                 {cm::CommentError::NETWORK, qen("community.comments.error.network"), false},
                 {std::nullopt, qen("community.comments.error.network"), false}};
    for (const auto& c : cases) {
        SheetRig rig;
        rig.signInAs("me");
        rig.fake.rules.store().akzeptieren("me");
        // A row without an error yields a failed future, which must read the same to the student
        // as NETWORK.
        rig.fake.repo->postHook = [&](const std::string&) {
            if (!c.error) return failing<cm::CommentPostResult>();
            return readyFuture(cm::CommentPostResult{cm::comment::Failure{*c.error}});
        };
        rig.open();
        ASSERT_TRUE(rig.settled());
        // All 2001 characters must still reach postHook, since the rows expect the error that the
        // hook answers, and the failed post must then leave the whole draft in place.
        rig.sheet->setDraft(QString(2001, 'x'));
        rig.sheet->post();
        ASSERT_TRUE(rig.settled());
        ASSERT_TRUE(rig.sheet->postError()) << c.line.toStdString();
        EXPECT_EQ(*rig.sheet->postError(), c.line);
        EXPECT_EQ(rig.sheet->nameAnbieten(), c.nameRow);
        EXPECT_EQ(rig.sheet->draft().size(), 2001);
    }
}

// The hook refuses each attempt, so the first post is followed by one retry and then the network
// line; a count of 2 shows that the retry does not loop. Since me is still signed in, the default
// ensure answers AlreadySignedIn and changes nothing.
TEST(CommentsSheet, AuthRequiredIsRetriedOnceThroughAGuestAccount) {
    SheetRig rig;
    rig.signInAs("me");
    rig.fake.rules.store().akzeptieren("me");
    int posts = 0;
    rig.fake.repo->postHook = [&](const std::string&) {
        ++posts;
        return readyFuture(cm::CommentPostResult{cm::comment::Failure{cm::CommentError::AUTH_REQUIRED}});
    };
    rig.open();
    ASSERT_TRUE(rig.settled());
    rig.sheet->setDraft("hello");
    rig.sheet->post();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(*rig.sheet->postError(), qen("community.comments.error.network"));

    // Without a guest manager, a user present at the start: "Please sign in first."
    SheetRig plain;
    plain.signInAs("me");
    // The backend is still there but no guest account can be provided, so the refusal shows as the
    // sign-in request instead of the network line.
    plain.fake.guestManager = false;
    plain.fake.rules.store().akzeptieren("me");
    plain.fake.repo->postHook = [&](const std::string&) {
        return readyFuture(cm::CommentPostResult{cm::comment::Failure{cm::CommentError::AUTH_REQUIRED}});
    };
    plain.open();
    ASSERT_TRUE(plain.settled());
    plain.sheet->setDraft("hello");
    plain.sheet->post();
    ASSERT_TRUE(plain.settled());
    EXPECT_EQ(*plain.sheet->postError(), qen("community.username.error.authRequired"));
}

TEST(CommentsSheet, RulesAreAskedPerAccountAndANotedAcceptanceFollowsTheNewUser) {
    SheetRig rig;
    // A temporary problem: no user, but the student may write.
    bool offline = true;
    // Replacing ensure drops the default that signs in guest-1, so this one sets the user and
    // profile itself. It reads offline at each call: the entry fails, and flipping the flag later
    // lets the post go through.
    rig.fake.ensure = [&] {
        if (offline) return readyFuture(auth::GuestAccountResult{guest::Failed{"network"}});
        rig.fake.signedIn = user("guest-7", true);
        rig.fake.repo->profile = myProfile("guest-7", std::nullopt);
        return readyFuture(auth::GuestAccountResult{guest::CreatedGuest{}});
    };
    rig.open();
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.sheet->composer(), Composer::rules);
    // There is no user id to store the acceptance under yet, so the sheet only notes it. Posting
    // then provides guest-7, after which the acceptance stands under that id and the note is gone.
    rig.sheet->rulesAcceptButton()->click();
    EXPECT_TRUE(rig.sheet->regelnVorgemerkt());
    EXPECT_EQ(rig.sheet->composer(), Composer::input);
    offline = false;
    rig.sheet->setDraft("first post");
    rig.sheet->post();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.fake.events.back().second.at("source"), "comment_send");
    EXPECT_EQ(rig.fake.repo->count("post:Q1:first post"), 1);
    EXPECT_FALSE(rig.sheet->regelnVorgemerkt());
    EXPECT_TRUE(rig.fake.rules.store().akzeptiert("guest-7"));
    EXPECT_FALSE(rig.fake.rules.store().akzeptiert("someone-else"));
    // A guest gets no username offer; after the post its profile is read again.
    EXPECT_EQ(rig.sheet->composer(), Composer::input);
    EXPECT_GE(rig.fake.repo->count("getMyProfile"), 2);
}

TEST(CommentsSheet, RegisteredAccountWithoutNameIsOfferedTheSheet) {
    SheetRig rig;
    rig.signInAs("me", false, std::nullopt);
    rig.fake.rules.store().akzeptieren("me");
    rig.open();
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.sheet->composer(), Composer::usernameOffer);
    rig.sheet->usernameOfferButton()->click();
    ASSERT_NE(rig.sheet->usernameSheet(), nullptr);
    auto* sheet = rig.sheet->usernameSheet()->findChild<UsernameSetupSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->field()->edit()->setText("Viper_2");
    sheet->save();
    EXPECT_TRUE(waitFor([&] { return rig.sheet->composer() == Composer::input; }));
    EXPECT_EQ(rig.sheet->profile()->username, std::optional<std::string>("Viper_2"));
    // The fake would return Viper_2 on a fresh read as well, since setUsername writes it to the
    // profile; the count of one is what shows that the name came straight from the username sheet.
    EXPECT_EQ(rig.fake.repo->count("getMyProfile"), 1);  // taken over without a fetch
}

TEST(CommentsSheet, RowsReportOnceAndBlockReloads) {
    SheetRig rig;
    rig.signInAs("me");
    rig.fake.repo->comments["Q1"] = {comment("c1", "troll", "buy now"), comment("c2", "me", "mine")};
    rig.open();
    ASSERT_TRUE(rig.settled());
    auto rows = rig.sheet->rows();
    ASSERT_EQ(rows.size(), 2u);
    CommentRowView* other = rows[0];
    EXPECT_EQ(rows[1]->reportButton(), nullptr);
    EXPECT_EQ(other->shownDate().isEmpty(), false);

    // False is a refused report: the row shows the error line and keeps its button enabled for a
    // second try, which clears the line at once.
    rig.fake.repo->reportOk = false;
    other->report();
    EXPECT_TRUE(waitFor([&] { return !other->reporting(); }));
    EXPECT_EQ(*other->notice(), qen("community.username.error.network"));
    EXPECT_TRUE(other->reportButton()->isEnabled());
    const auto& theme = palomirTheme(other);
    EXPECT_EQ(other->reportButton()->ink(theme), Color(theme.tokens.accentText));
    rig.fake.repo->reportOk = true;
    other->reportButton()->click();
    EXPECT_FALSE(other->notice());
    EXPECT_TRUE(waitFor([&] { return other->reported(); }));
    EXPECT_FALSE(other->reportButton()->isEnabled());
    EXPECT_EQ(other->reportButton()->text(), qen("community.reported"));
    EXPECT_EQ(other->reportButton()->ink(theme), Color(theme.tokens.softText));  // reported reads soft

    // Cancel changes nothing; Block reloads and the row goes.
    other->blockButton()->click();
    ASSERT_NE(other->blockConfirm(), nullptr);
    other->blockConfirm()->findChild<QPushButton*>("confirmCancel")->click();
    EXPECT_EQ(rig.fake.repo->count("block:"), 0);
    EXPECT_TRUE(waitFor([&] { return other->blockConfirm() == nullptr; }));
    const int lists = rig.fake.repo->count("listComments");
    // The fake does not filter blocked users, so the test takes the troll's comment out itself
    // before confirming. Once the reload is through, the row behind other is gone and the pointer
    // must not be used.
    rig.fake.repo->comments["Q1"] = {comment("c2", "me", "mine")};
    other->blockButton()->click();
    other->blockConfirm()->findChild<QPushButton*>("confirmBlock")->click();
    EXPECT_TRUE(waitFor([&] { return rig.sheet->rows().size() == 1u; }));
    EXPECT_EQ(rig.fake.repo->count("block:troll"), 1);
    EXPECT_EQ(rig.fake.repo->count("listComments"), lists + 1);
}

// The presented sheet is titled as its bar; the failed state's symbol is 34
// points, the others' 38.
TEST(CommentsSheet, WindowTitleAndStateSymbolSizes) {
    // Declared before host and therefore destroyed after it, as the callbacks in the presented
    // sheet's core point into this object.
    FakeCore fake;
    fake.signedIn = user("me");
    fake.repo->profile = myProfile("me");
    QWidget host;
    host.show();
    QPointer<QDialog> d = presentCommentsSheet(&host, fake.core(), "Q1");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), qen("community.comments.title"));
    auto* sheet = d->findChild<CommentsSheet*>();
    ASSERT_TRUE(waitFor([&] { return !sheet->loading(); }));
    // Lets pending events run, then takes the symbol that is visible within the sheet, passing
    // over hidden ones. With none visible it returns an invalid size, which matches neither
    // expected value.
    auto symbolSize = [&] {
        drainEvents();
        for (auto* v : sheet->contentArea()->findChildren<accounts::SymbolView*>())
            if (v->isVisibleTo(sheet)) return v->size();
        return QSize();
    };
    ASSERT_EQ(sheet->content(), Content::empty);
    EXPECT_EQ(symbolSize(), QSize(38, 38));
    fake.repo->profileFails = true;
    bool done = false;
    sheet->load([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(sheet->content(), Content::failed);
    EXPECT_EQ(symbolSize(), QSize(34, 34));
    d->close();
    closeDialogs();
}

TEST(CommentsSheet, LineBreaksOfABodyAreKept) {
    SheetRig rig;
    rig.signInAs("me");
    rig.fake.repo->comments["Q1"] = {comment("c1", "other", "first line"), comment("c2", "other", "first line\nsecond line")};
    rig.open();
    ASSERT_TRUE(rig.settled());
    auto rows = rig.sheet->rows();
    ASSERT_EQ(rows.size(), 2u);
    auto* one = rows[0]->findChild<QWidget*>("commentBody");
    auto* two = rows[1]->findChild<QWidget*>("commentBody");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Wide enough for both lines side by side: only the line feed can make the second row taller.
    const int single = one->heightForWidth(2000);
    // QWidget::heightForWidth gives -1 when a widget has no such height; the bound below would
    // then be -4 and -1 would pass it. With a real line of 20 pixels the second row needs at least
    // 38, while a swallowed line feed would leave it at 20.
    EXPECT_GT(single, 0);
    EXPECT_GE(two->heightForWidth(2000), 2 * single - 2);
}

TEST(CommentsSheet, OverlappingLoadsApplyOnlyTheNewest) {
    SheetRig rig;
    rig.signInAs("me");
    // Each list request gets its own promise, kept here so the test can answer them in reverse
    // order. A deque leaves existing elements in place when it grows at the end.
    std::deque<Promise<std::vector<cm::CommentRow>>> pending;
    rig.fake.repo->listHook = [&](const std::string&) {
        pending.emplace_back();
        return pending.back().future();
    };
    rig.open();
    ASSERT_TRUE(waitFor([&] { return pending.size() == 1; }));
    rig.sheet->load();
    ASSERT_TRUE(waitFor([&] { return pending.size() == 2; }));
    pending[1].setValue({comment("new", "x", "newest")});
    EXPECT_TRUE(waitFor([&] { return !rig.sheet->loading(); }));
    pending[0].setValue({comment("old", "x", "outdated")});
    // Gives the outdated answer its chance to arrive; without this the check could pass before it
    // was even delivered.
    drainEvents();
    ASSERT_EQ(rig.sheet->comments().size(), 1u);
    EXPECT_EQ(rig.sheet->comments()[0].id, "new");
}

TEST(CommentsSheet, SessionWatchReentersAfterASignOutElsewhere) {
    SheetRig rig;
    rig.signInAs("me");
    rig.open();
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.fake.ensures, 0);
    // No signal goes out: the sheet has to notice by asking the core again. The profile is cleared
    // too, because the default ensure keeps an existing one and guest-1 would end up with the
    // profile of me.
    rig.fake.signedIn.reset();
    rig.fake.repo->profile.reset();
    // Within about half a second a guest account is made ready again.
    EXPECT_TRUE(waitFor([&] { return rig.fake.ensures == 1; }));
    EXPECT_TRUE(rig.settled());
    EXPECT_EQ(rig.sheet->myUserId(), std::optional<std::string>("guest-1"));
}

TEST(CommentsSheet, LateCompletionsAfterCloseAreDropped) {
    SheetRig rig;
    rig.signInAs("me");
    Promise<std::vector<cm::CommentRow>> late;
    rig.fake.repo->listHook = [&](const std::string&) { return late.future(); };
    rig.open();
    ASSERT_TRUE(waitFor([&] { return rig.fake.repo->count("listComments") == 1; }));
    // Destroys the sheet while its list request is still open; the promise lives in the test and
    // is answered afterwards. The event loop then runs for 30 ms so that a leftover continuation
    // can show itself, for instance as a crash.
    rig.sheet.reset();
    late.setValue({comment("c", "x", "late")});
    QTest::qWait(30);  // nothing touches the closed sheet
    SUCCEED();
}

}  // namespace
}  // namespace communitytest
