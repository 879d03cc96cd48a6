/*
 * Drives the login view, the secure-guest sheet and the presenter that swaps them, by clicking
 * their real buttons against scripted answers and reading back texts, visibility and recorded
 * calls. Requests answer through futures, so a test waits with waitFor for a state the answer
 * brings about, while checks made locally are read straight after the click. Results show in two
 * places: the fake's calls, events and opened pages, and a log filled by the host callbacks. Views
 * hold functions that point into both, so the fake and the log are declared before the view and
 * outlive it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>

#include <atomic>
#include <future>

#include "AccountsFixture.h"
#include "app/accounts/AccountSheets.h"
#include "app/accounts/AccountWidgets.h"
#include "app/accounts/LoginView.h"
#include "app/accounts/SecureGuestSheet.h"
#include "app/design/AccentPill.h"
#include "app/design/QVWrapText.h"
#include "app/platform/AppLog.h"
#include "../design/Shots.h"
#include "core/design/BrandTokens.h"

using namespace accountstest;

namespace {

// Plays the owner of a login view and logs its callbacks in the order they fire. The callbacks
// capture this object, so it has to outlive the view they were given to.
struct Host {
    std::vector<std::string> log;
    // onSignedIn that finishes only when the test says so.
    std::function<void()> pendingSignedIn;
    // When set, `done` is stored rather than called, which freezes the view between telling the
    // host and closing.
    bool holdSignedIn = false;
    // The entry is logged before `done` runs, so whatever `done` sets off, such as "close", comes
    // after "signedIn" in the log.
    AsyncAction onSignedIn() {
        return [this](std::function<void()> done) {
            log.push_back("signedIn");
            if (holdSignedIn) pendingSignedIn = done;
            else done();
        };
    }
    // Only records the request. The view stays alive in the test's hands, so its state can still
    // be read after a close.
    std::function<void()> onClose() {
        return [this] { log.push_back("close"); };
    }
};

// Returns the view unshown, so a test can still act on it before show(). WA_DontShowOnScreen has
// to be set before that: the widgets then count as visible and get their layout, but no window
// appears.
std::unique_ptr<LoginView> login(FakeAccounts& fake, Host& host, bool offerGuest = true,
                                 std::optional<std::string> email = std::nullopt) {
    auto v = std::make_unique<LoginView>(fake.core(), host.onClose(), host.onSignedIn(), offerGuest, email);
    v->setAttribute(Qt::WA_DontShowOnScreen);
    v->resize(640, 760);
    return v;
}

// Replaces the whole content in one step rather than sending keys, so a second call on the same
// field does not append.
void type(accounts::InputField* field, const std::string& text) { field->setText(QString::fromStdString(text)); }

}  // namespace

// The address is checked first, then the password, and only input that passes both reaches the
// core. The address is sent trimmed but the password exactly as typed.
TEST(LoginView, ChecksTheFieldsBeforeAnyRequest) {
    struct Case {
        std::string email, password;
        std::optional<std::string> error;  // none: the request goes out
        std::string sent;
    };
    // The rows sit on the limit of six characters: "12345" has five and is refused, while "  12  "
    // has 2 + 2 + 2 = 6 and goes out with its blanks. "a@" is already enough for an address.
    const Case cases[] = {
        {"", "secret1", en("login.errEmail"), ""},
        {"pilot.example.org", "123", en("login.errEmail"), ""},  // the address wins over the password
        {"a@", "12345", en("login.errPassword"), ""},
        {"a@", "  12  ", std::nullopt, "signIn:a@:  12  "},      // blanks count
        {"  pilot@example.org \n", "123456", std::nullopt, "signIn:pilot@example.org:123456"},
    };
    for (const auto& c : cases) {
        // A new fake and host for each row, so the counts below start from zero.
        FakeAccounts fake;
        Host host;
        auto v = login(fake, host);
        v->show();
        type(v->emailField(), c.email);
        type(v->passwordField(), c.password);
        v->signInButton()->click();
        // Read without waiting: a refusal has to be there when the click returns.
        EXPECT_EQ(v->errorMessage(), c.error) << c.email;
        if (c.error) {
            EXPECT_TRUE(fake.calls.empty());
        } else {
            // The fake records a call before it returns the future, so the request is visible here
            // although its answer has not been handled yet.
            ASSERT_EQ(fake.calls.size(), 1u);
            EXPECT_EQ(fake.calls[0], c.sent);
            // The field keeps what was typed.
            EXPECT_EQ(v->emailField()->text().toStdString(), c.email);
            // The request ends while its host still exists: a late success calls the host.
            EXPECT_TRUE(waitFor([&] { return !host.log.empty(); }));
        }
    }
}

// Backend messages are sorted into a few texts without needing a view. Upper case and underscore
// spellings have to match as well, and a message that fits nothing gets the generic text and a log
// line.
TEST(LoginView, FailureMessagesMapToTheirTexts) {
    FakeAccounts fake;
    std::vector<std::string> lines;
    // The sink holds a reference to `lines`, so it has to be taken out again before this test
    // returns.
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    // Order of matching matters in the first row: it contains both a timeout and rejected
    // credentials, and the network text wins. The unknown message stays last because the log check
    // below looks at the last line written.
    const std::pair<std::string, const char*> cases[] = {
        {"Request timeout — Invalid login credentials", "redeem.error.network"},
        {"The network connection was lost", "redeem.error.network"},
        // Our HTTP client's words for a backend it cannot reach.
        {"POST /auth/v1/token: Couldn't connect to server", "redeem.error.network"},
        {"POST /auth/v1/token: Couldn't resolve host name", "redeem.error.network"},
        {"POST /auth/v1/token: Failure when receiving data from the peer", "redeem.error.network"},
        {"POST /auth/v1/signup: Server returned nothing (no headers, no data)", "redeem.error.network"},
        {"POST /auth/v1/token: Timeout was reached", "redeem.error.network"},
        {"INVALID LOGIN CREDENTIALS", "login.errCredentials"},
        {"invalid_credentials", "login.errCredentials"},
        {"User already registered", "login.errExists"},
        {"Email not confirmed", "login.errNotConfirmed"},
        {"something else", "login.errorGeneric"},
    };
    for (const auto& [message, key] : cases) EXPECT_EQ(LoginView::authErrorText(fake.core(), message), en(key)) << message;
    // An empty function removes the sink; later log lines would otherwise go to a vector that no
    // longer exists.
    setLogSink({});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[Login] auth failed: something else");
}

// A successful sign-in passes through three steps: the answer arrives, the host is told, and the
// view closes only when the host reports that it is done. Loading lasts across all of them.
TEST(LoginView, SignInAwaitsTheHostBeforeClosing) {
    FakeAccounts fake;
    Host host;
    host.holdSignedIn = true;
    auto v = login(fake, host);
    v->show();
    type(v->emailField(), "pilot@example.org");
    type(v->passwordField(), "123456");
    v->signInButton()->click();
    EXPECT_TRUE(v->isLoading());
    // The host is called from a later pass of the event loop, so the callback has to be waited for
    // before it can be called.
    ASSERT_TRUE(waitFor([&] { return host.pendingSignedIn != nullptr; }));
    EXPECT_EQ(host.log, (std::vector<std::string>{"signedIn"}));
    host.pendingSignedIn();
    // No wait is needed here: calling `done` closes the view and ends loading within the same
    // call.
    EXPECT_EQ(host.log, (std::vector<std::string>{"signedIn", "close"}));
    EXPECT_FALSE(v->isLoading());
}

// A sign-up that still needs the mailed confirmation is neither a success nor an error: the view
// shows an information line, tells the host nothing and keeps the password in its field.
TEST(LoginView, RegistrationAwaitingConfirmationStaysOpen) {
    FakeAccounts fake;
    // The fake has no default answer for signUp, so it must be set before the register button is
    // clicked.
    fake.signUp = [](std::string, std::string) {
        return readyFuture(domain::AuthResult<domain::SignUpOutcome>(
            domain::Success<domain::SignUpOutcome>{domain::ConfirmationPending{"new@example.org"}}));
    };
    Host host;
    auto v = login(fake, host);
    v->show();
    type(v->emailField(), "new@example.org ");
    type(v->passwordField(), "123456");
    v->registerButton()->click();
    ASSERT_TRUE(waitFor([&] { return !v->isLoading(); }));
    ASSERT_TRUE(v->infoMessage());
    std::string expected = en("login.confirmEmailSent");
    // The text is a template; the screen has to put the address in place of {email}, here without
    // the blank typed after it.
    expected = replaceEvery(expected, "{email}", "new@example.org");
    EXPECT_EQ(*v->infoMessage(), expected);
    EXPECT_EQ(v->infoMessage()->find("{email}"), std::string::npos);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(v->passwordField()->text(), "123456");
}

// Here the future itself ends in an exception instead of delivering a failed result. The view
// still has to leave its loading state and show the generic text.
TEST(LoginView, RequestThatFailsShowsOneErrorLine) {
    FakeAccounts fake;
    fake.signIn = [](std::string, std::string) { return failing<domain::AuthResult<domain::UserProfile>>(); };
    Host host;
    auto v = login(fake, host);
    v->show();
    type(v->emailField(), "a@b");
    type(v->passwordField(), "123456");
    v->signInButton()->click();
    // The click has already raised the loading state, as SignInAwaitsTheHostBeforeClosing checks,
    // so this cannot pass before the answer was handled.
    ASSERT_TRUE(waitFor([&] { return !v->isLoading(); }));
    EXPECT_EQ(v->errorMessage(), en("login.errorGeneric"));
    EXPECT_FALSE(v->infoMessage());
    EXPECT_TRUE(host.log.empty());
}

// The note depends on whether the core says secrets are forgotten at quit. It is looked at both
// when a view opens and when an attempt ends, since the answer may change in between.
TEST(LoginView, SaysWhenTheSignInWillNotOutlastTheRun) {
    FakeAccounts fake;
    // A failing attempt keeps the host out of it, so what is left to look at is the form with its
    // note.
    fake.signIn = [](std::string, std::string) { return failing<domain::AuthResult<domain::UserProfile>>(); };
    Host host;
    auto v = login(fake, host);
    v->show();
    auto* note = v->findChild<QVWrapText*>("keychainNote");
    ASSERT_NE(note, nullptr);
    // isVisibleTo asks about the note relative to the view, so the result does not hang on whether
    // the view itself is on screen.
    EXPECT_FALSE(note->isVisibleTo(v.get()));
    // The keyring gave up during an attempt: the note is there when it ends.
    fake.secretsInMemoryOnly = true;
    type(v->emailField(), "a@b");
    type(v->passwordField(), "123456");
    v->signInButton()->click();
    ASSERT_TRUE(waitFor([&] { return !v->isLoading(); }));
    EXPECT_TRUE(note->isVisibleTo(v.get()));
    EXPECT_EQ(note->text().toStdString(), en("login.keychainUnavailable"));
    // Known before the view opens: shown at once.
    auto again = login(fake, host);
    again->show();
    EXPECT_TRUE(again->findChild<QVWrapText*>("keychainNote")->isVisibleTo(again.get()));
}

// Only rejected credentials take the resume offer away; after a rate limit or a failure it stays
// for another try. Only a resumed guest closes the view. Each outcome is tracked once, with its
// own code and the source "login".
TEST(LoginView, StoredGuestResume) {
    struct Case {
        std::function<Future<auth::GuestAccountResult>()> resume;
        std::string code;
        std::optional<std::string> error;
        bool blockAfter;
        bool closes;
    };
    // Wraps a result in a function that makes a new ready future at each call, which is the form
    // the fake expects.
    auto ready = [](auth::GuestAccountResult r) { return [r] { return readyFuture(r); }; };
    // A failure's reason becomes part of the tracked code: Failed{"session_loading"} gives
    // "failed_session_loading". A future that ends in an exception is tracked as
    // "failed_cancelled" and shows the generic text.
    const Case cases[] = {
        {ready(guest::ResumedGuest{}), "resumed", std::nullopt, true, true},
        {ready(guest::CredentialsRejected{}), "credentials_rejected", en("guest.login.resumeRejected"), false, false},
        {ready(guest::RateLimited{}), "rate_limited", en("redeem.error.rateLimited"), true, false},
        {ready(guest::Failed{"session_loading"}), "failed_session_loading", en("redeem.error.network"), true, false},
        {[] { return failing<auth::GuestAccountResult>(); }, "failed_cancelled", en("login.errorGeneric"), true, false},
    };
    for (const auto& c : cases) {
        FakeAccounts fake;
        fake.storedGuest = true;
        fake.resume = c.resume;
        Host host;
        auto v = login(fake, host);
        v->show();
        // The stored guest is looked up in the background, so the button is clicked only once the
        // offer has appeared.
        ASSERT_TRUE(waitFor([&] { return v->gastGespeichert(); })) << c.code;
        EXPECT_TRUE(v->resumeBlock()->isVisible());
        v->resumeButton()->click();
        ASSERT_TRUE(waitFor([&] { return !v->isLoading(); })) << c.code;
        ASSERT_EQ(fake.events.size(), 1u) << c.code;
        EXPECT_EQ(fake.events[0].second, (std::map<std::string, std::string>{{"result", c.code}, {"source", "login"}}));
        EXPECT_EQ(v->errorMessage(), c.error) << c.code;
        EXPECT_EQ(v->gastGespeichert(), c.blockAfter) << c.code;
        EXPECT_EQ(!host.log.empty(), c.closes) << c.code;
    }
}

// The offer needs three things together: the caller allows it, a guest manager exists and a guest
// is stored. The loop takes away the manager, the part after it the caller's permission.
TEST(LoginView, GuestOfferOnlyWhenAllowedAndStored) {
    for (bool offer : {false, true}) {
        FakeAccounts fake;
        fake.storedGuest = true;
        fake.guestManager = offer;  // no manager: no offer either
        Host host;
        auto v = login(fake, host, true);
        v->show();
        // Without a manager the answer is there at once; with one it comes
        // from a background read.
        if (offer) EXPECT_TRUE(waitFor([&] { return v->gastGespeichert(); }));
        else EXPECT_FALSE(v->gastGespeichert());
    }
    FakeAccounts fake;
    fake.storedGuest = true;
    Host host;
    auto v = login(fake, host, false);
    v->show();
    // Something that must not appear gives nothing to wait for, so a short fixed time is allowed
    // for a background answer to arrive.
    QTest::qWait(20);
    EXPECT_FALSE(v->gastGespeichert());
    EXPECT_FALSE(v->resumeBlock()->isVisible());
}

TEST(LoginView, PasswordPageAndPrefill) {
    FakeAccounts fake;
    Host host;
    auto v = login(fake, host, true, std::string("pre@example.org"));
    v->show();
    EXPECT_EQ(v->emailField()->text(), "pre@example.org");
    v->forgotButton()->click();
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_NE(fake.opened[0].find("lang=en#email=pre%40example.org"), std::string::npos) << fake.opened[0];
    type(v->emailField(), "no-at-sign");
    v->setPasswordButton()->click();
    ASSERT_EQ(fake.opened.size(), 2u);
    EXPECT_EQ(fake.opened[1].find("#email"), std::string::npos) << fake.opened[1];

    // A field that already holds text keeps it.
    auto w = std::make_unique<LoginView>(fake.core(), host.onClose(), host.onSignedIn(), true, std::string("x@y"));
    w->setAttribute(Qt::WA_DontShowOnScreen);
    type(w->emailField(), "mine@example.org");
    w->show();
    EXPECT_EQ(w->emailField()->text(), "mine@example.org");
}

// The stored-guest check runs among the app's jobs, which quit waits for
// before the core goes: a view closed at once leaves no check asking a core
// that is gone.
TEST(LoginView, TheStoredGuestCheckEndsWithTheAppsJobs) {
    FakeAccounts fake;
    Host host;
    // The lambda below is stored in a std::function, which must be copyable. A plain future can
    // only be moved, hence the shared one.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the check writes them on a job's thread while this one reads them.
    std::atomic<bool> started{false}, asked{false};
    auto core = fake.core();
    // Swaps one function of the fake's core for one that blocks, which keeps the check running for
    // as long as the test wants.
    core.hasStoredGuest = [&started, &asked, released] {
        started = true;
        released.wait();
        asked = true;
        return true;
    };
    {
        LoginView v(core, host.onClose(), host.onSignedIn(), true, std::nullopt);
        v.setAttribute(Qt::WA_DontShowOnScreen);
        v.show();
        // The view may go only once the check is inside the core; closed earlier, the case under
        // test would not arise.
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
    }
    // By now the view is gone and its check still blocked. The release has to come before
    // waitForDone, which would otherwise wait forever for the blocked job.
    release.set_value();
    AppJobs::waitForDone();
    // Read without waitFor on purpose: waitForDone may return only after the check has run to its
    // end.
    EXPECT_TRUE(asked);
}

// Both buttons leave without signing in, so each logs "close" but no "signedIn", and no request is
// made.
TEST(LoginView, CloseAndGuestButtonsOnlyClose) {
    FakeAccounts fake;
    Host host;
    auto v = login(fake, host);
    v->show();
    static_cast<QAbstractButton*>(v->closeButton())->click();
    v->guestButton()->click();
    EXPECT_EQ(host.log, (std::vector<std::string>{"close", "close"}));
    EXPECT_TRUE(fake.calls.empty());
}

namespace {
// Unlike login(), this returns the sheet already shown. The callbacks write into `log` by
// reference, so the caller declares it before the sheet. Without `withSignIn` the sheet gets an
// empty function for handing over to the sign-in.
std::unique_ptr<SecureGuestSheet> secureSheet(FakeAccounts& fake, std::vector<std::string>& log, bool withSignIn = true) {
    SecureGuestSheet::SignInRequest signIn;
    // A missing address is logged as "-", which tells it apart from an empty one.
    if (withSignIn) signIn = [&log](std::optional<std::string> e) { log.push_back("signInRequested:" + e.value_or("-")); };
    auto s = std::make_unique<SecureGuestSheet>(
        fake.core(), [&log] { log.push_back("close"); },
        [&log](std::function<void()> done) {
            log.push_back("accountChanged");
            done();
        },
        signIn);
    s->setAttribute(Qt::WA_DontShowOnScreen);
    s->resize(640, 760);
    s->show();
    return s;
}
}  // namespace

TEST(SecureGuestSheet, LocalChecksSendNothing) {
    // The password limit is eight here, against six in the login view: the first row has eight
    // characters and fails on its address, the second has seven and fails on its length.
    const std::pair<std::string, std::string> cases[] = {{"no-at", "12345678"}, {"a@b", "1234567"}};
    const std::string errors[] = {en("login.errEmail"), en("guest.secure.weakPassword")};
    for (int i = 0; i < 2; ++i) {
        FakeAccounts fake;
        std::vector<std::string> log;
        auto s = secureSheet(fake, log);
        type(s->emailField(), cases[i].first);
        type(s->passwordField(), cases[i].second);
        s->submitButton()->click();
        EXPECT_EQ(s->message(), errors[i]);
        EXPECT_TRUE(fake.calls.empty());
        // Refused input is not tracked either; events stand for attempts that reached the core.
        EXPECT_TRUE(fake.events.empty());
    }
}

// Takes the sheet through the results of securing a guest. `fertig` marks the ones that end the
// job: the form gives way to a close button. The others leave the form open for another try.
TEST(SecureGuestSheet, Outcomes) {
    struct Case {
        auth::SecureGuestResult result;
        // Whether the core still has a profile afterwards. It splits the Secured result in two:
        // without a profile the code is "secured_signed_out" and a sign-in button shows.
        bool profileAfter;
        std::string code;
        std::string message;
        bool fertig, signInShown, insteadShown;
    };
    auto done = replaceEvery(en("guest.secure.done"), "{email}", "pilot@example.org");
    // For Failed the code is "failed_" plus the reason. Of the reasons listed, network and
    // rate_limited have texts of their own, while confirmation_required falls back to the general
    // failure text.
    const Case cases[] = {
        {secure::Secured{}, true, "secured", done, true, false, false},
        {secure::Secured{}, false, "secured_signed_out", done, true, true, false},
        {secure::ConfirmationPending{"pilot@example.org"}, true, "confirmation_pending",
         replaceEvery(en("guest.secure.confirmPending"), "{email}", "pilot@example.org"), true, false, false},
        {secure::NotGuest{}, true, "not_guest", en("guest.secure.alreadySecured"), true, false, false},
        {secure::EmailTaken{}, true, "email_taken", en("guest.secure.emailTaken"), false, false, true},
        {secure::WeakPassword{}, true, "weak_password", en("guest.secure.weakPassword"), false, false, false},
        {secure::InvalidEmail{}, true, "invalid_email", en("login.errEmail"), false, false, false},
        {secure::Failed{"network"}, true, "failed_network", en("redeem.error.network"), false, false, false},
        {secure::Failed{"rate_limited"}, true, "failed_rate_limited", en("redeem.error.rateLimited"), false, false, false},
        {secure::Failed{"confirmation_required"}, true, "failed_confirmation_required", en("guest.secure.failed"), false, false, false},
    };
    for (const auto& c : cases) {
        FakeAccounts fake;
        fake.profileThere = c.profileAfter;
        // The result is copied into the lambda, so the answer does not depend on the table row.
        fake.secureFn = [r = c.result](std::string, std::string) { return readyFuture(r); };
        std::vector<std::string> log;
        auto s = secureSheet(fake, log);
        type(s->emailField(), " pilot@example.org\n");
        type(s->passwordField(), "12345678");
        s->submitButton()->click();
        // The tracked event serves as the sign that the answer was handled. Everything below is
        // read without further waiting, so the sheet has to be settled by then.
        ASSERT_TRUE(waitFor([&] { return !fake.events.empty(); })) << c.code;
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0], "secure:pilot@example.org:12345678");
        EXPECT_EQ(fake.events[0], (std::pair<std::string, std::map<std::string, std::string>>{"guest_secure", {{"result", c.code}}}));
        EXPECT_EQ(s->message(), c.message) << c.code;
        EXPECT_EQ(s->fertig(), c.fertig) << c.code;
        EXPECT_FALSE(s->busy());
        EXPECT_EQ(s->signInButton()->isVisible(), c.signInShown) << c.code;
        EXPECT_EQ(s->signInInsteadButton()->isVisible(), c.insteadShown) << c.code;
        EXPECT_EQ(s->closeButton()->isVisible(), c.fertig) << c.code;
        EXPECT_EQ(s->emailField()->isVisible(), !c.fertig) << c.code;
        // A finished job empties the password field; not_guest is let off this check, as nothing
        // was secured.
        if (c.fertig) { EXPECT_TRUE(s->passwordField()->text().isEmpty() || c.code == "not_guest"); }
    }
}

// The handover has a fixed order: sign the guest out, tell the host that the account changed, then
// ask for the sign-in with the trimmed address.
TEST(SecureGuestSheet, TakenAddressHandsOverAfterSigningOut) {
    FakeAccounts fake;
    fake.secureFn = [](std::string, std::string) { return readyFuture(auth::SecureGuestResult(secure::EmailTaken{})); };
    std::vector<std::string> log;
    auto s = secureSheet(fake, log);
    type(s->emailField(), " taken@example.org ");
    type(s->passwordField(), "12345678");
    s->submitButton()->click();
    ASSERT_TRUE(waitFor([&] { return s->emailVergeben(); }));
    s->signInInsteadButton()->click();
    // Both callbacks follow the sign-out, which answers through a future, so the log is complete
    // only some passes after the click.
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"accountChanged", "signInRequested:taken@example.org"}));
    EXPECT_EQ(fake.calls.back(), "signOut");

    // A second attempt hides the button until the answer comes.
    Promise<auth::SecureGuestResult> later;
    // This promise stays open until the test sets it, which holds the sheet in its busy state long
    // enough to look at it.
    fake.secureFn = [&](std::string, std::string) { return later.future(); };
    s->submitButton()->click();
    EXPECT_TRUE(s->busy());
    EXPECT_FALSE(s->signInInsteadButton()->isVisible());
    later.setValue(secure::WeakPassword{});
    ASSERT_TRUE(waitFor([&] { return !s->busy(); }));
}

// With no guest manager the sheet answers by itself: valid input gets the failure text at once,
// and the core records no request.
TEST(SecureGuestSheet, WithoutAManagerNothingIsSent) {
    FakeAccounts fake;
    fake.guestManager = false;
    fake.backend = false;
    std::vector<std::string> log;
    auto s = secureSheet(fake, log, false);
    type(s->emailField(), "a@b");
    type(s->passwordField(), "12345678");
    s->submitButton()->click();
    EXPECT_EQ(s->message(), en("guest.secure.failed"));
    EXPECT_TRUE(fake.calls.empty());
}

// The secure-guest sheet presented over a hidden host window.
struct SecureSheetOnHost {
    // Declared before `sheets`, which takes its address; members go in reverse order, so the
    // sheets end while their host still exists.
    QWidget host;
    AccountSheets sheets;
    explicit SecureSheetOnHost(FakeAccounts& fake) : sheets(&host, fake.core()) {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        sheets.setSheet(AccountSheet::sichern());
    }
};

// Follows the handover through the presenter: the secure sheet asks for a sign-in, is dismissed,
// and only then does the sign-in sheet take its place with the address filled in.
TEST(AccountSheets, SecureHandsOverToSignInOnceGone) {
    FakeAccounts fake;
    fake.secureFn = [](std::string, std::string) { return readyFuture(auth::SecureGuestResult(secure::EmailTaken{})); };
    SecureSheetOnHost on(fake);
    auto& sheets = on.sheets;
    ASSERT_TRUE(sheets.presented());
    auto* secureContent = qobject_cast<SecureGuestSheet*>(sheets.presented()->content());
    ASSERT_TRUE(secureContent);
    type(secureContent->emailField(), "taken@example.org ");
    type(secureContent->passwordField(), "12345678");
    secureContent->submitButton()->click();
    ASSERT_TRUE(waitFor([&] { return secureContent->emailVergeben(); }));
    secureContent->signInInsteadButton()->click();
    // The sheet's kind is waited for rather than a presented dialog, since the old one is still
    // presented when the click returns.
    ASSERT_TRUE(waitFor([&] { return sheets.sheet() && sheets.sheet()->kind == AccountSheet::Kind::signIn; }));
    EXPECT_EQ(*sheets.sheet(), AccountSheet::signIn(false, std::string("taken@example.org")));
    // The follow-up has moved into `sheet`, so it must not remain queued and open a second time.
    EXPECT_FALSE(sheets.next());
    ASSERT_TRUE(sheets.presented());
    auto* loginContent = qobject_cast<LoginView*>(sheets.presented()->content());
    ASSERT_TRUE(loginContent);
    EXPECT_EQ(loginContent->emailField()->text(), "taken@example.org");
    // Closing it leaves both values empty.
    static_cast<QAbstractButton*>(loginContent->closeButton())->click();
    ASSERT_TRUE(waitFor([&] { return !sheets.presented(); }));
    EXPECT_FALSE(sheets.sheet());
    EXPECT_FALSE(sheets.next());
}

// `sheet` is what is shown and `next` what follows it. A dismissal moves `next` into `sheet`, or
// leaves `sheet` empty when nothing is queued.
TEST(AccountSheets, PresentationRules) {
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    {  // Without a backend the sign-in sheet closes itself.
        FakeAccounts fake;
        fake.backend = false;
        AccountSheets sheets(&host, fake.core());
        sheets.setSheet(AccountSheet::signIn());
        ASSERT_TRUE(waitFor([&] { return !sheets.sheet() && !sheets.presented(); }));
    }
    {  // `next` waits for a dismissal; writing true to the binding presents nothing.
        FakeAccounts fake;
        AccountSheets sheets(&host, fake.core());
        sheets.setNext(AccountSheet::sichern());
        sheets.setSchliessen(true);
        // Gives a wrong presentation time to happen before its absence is checked.
        QTest::qWait(20);
        EXPECT_FALSE(sheets.presented());
        EXPECT_TRUE(sheets.next());
        sheets.setSheet(AccountSheet::signIn());
        ASSERT_TRUE(sheets.presented());
        // The user closes it: the binding turns false and `next` follows.
        sheets.presented()->reject();
        ASSERT_TRUE(waitFor([&] { return sheets.presented() && sheets.sheet() == AccountSheet::sichern(); }));
        EXPECT_FALSE(sheets.next());
        // Writing false dismisses the sheet from code, as reject() did for the user. Nothing is
        // queued this time, so both end up empty.
        sheets.setSchliessen(false);
        ASSERT_TRUE(waitFor([&] { return !sheets.presented(); }));
        EXPECT_FALSE(sheets.sheet());
    }
}

TEST(LoginView, SignInAndRegisterCapsulesLineUp) {
    // Short and long labels, at a narrow and a wide sheet: the two capsules keep the same
    // height, top (so the same baseline) and width.
    for (const char* lang : {"EN", "DE", "AR"}) {
        for (int width : {380, 640}) {
            FakeAccounts fake;
            *fake.lang = lang;
            Host host;
            auto v = login(fake, host);
            v->resize(width, 760);
            v->show();
            // Lets the layout settle first, as the positions are measured below.
            QCoreApplication::processEvents();
            QWidget* a = v->signInButton();
            auto* b = v->registerButton();
            // pillRect is in the button's own coordinates; moving it by the button's place in the
            // view makes the two capsules comparable.
            const QRectF pa = v->signInButton()->pillRect().translated(a->mapTo(v.get(), QPoint(0, 0)));
            const QRectF pb = b->pillRect().translated(b->mapTo(v.get(), QPoint(0, 0)));
            EXPECT_NEAR(pa.height(), pb.height(), 0.5) << lang << width;
            EXPECT_NEAR(pa.top(), pb.top(), 0.5) << lang << width;
            EXPECT_NEAR(pa.width(), pb.width(), 1.0) << lang << width;
            // Two collapsed capsules would also be equal, so a least width is asked for as well.
            EXPECT_GT(pa.width(), 60) << lang << width;
        }
    }
}

// Renders both screens in a light and a dark theme and checks nothing itself: the results of the
// waits are ignored, so a state that never comes changes the picture but does not fail the test.
TEST(AccountScreens, Screenshots) {
    using palomir::trainer::design::BrandTokens;
    for (const char* themeId : {"cirrus", "nocturne"}) {
        FakeAccounts fake;
        // Brings the resume block into the login picture.
        fake.storedGuest = true;
        Host host;
        auto v = login(fake, host);
        v->show();
        waitFor([&] { return v->gastGespeichert(); });
        type(v->emailField(), "pilot@example.org");
        v->signInButton()->click();  // password too short: the error line shows
        QTest::qWait(30);  // let the scroll area take the column's new height
        shots::render(*v, QSize(640, 760), QString("accounts-login-") + themeId, BrandTokens::Themes::byId(themeId));

        std::vector<std::string> log;
        // The login view already holds a core of this fake. The new answer still counts, because
        // the core looks up secureFn at each call.
        fake.secureFn = [](std::string, std::string) { return readyFuture(auth::SecureGuestResult(secure::EmailTaken{})); };
        auto s = secureSheet(fake, log);
        type(s->emailField(), "taken@example.org");
        type(s->passwordField(), "12345678");
        s->submitButton()->click();
        waitFor([&] { return s->emailVergeben(); });
        QTest::qWait(30);
        shots::render(*s, QSize(640, 760), QString("accounts-secure-") + themeId, BrandTokens::Themes::byId(themeId));
    }
}

// The sheet's own gradient shows through its scrolling column once it is a
// window of its own, not the black of an unpainted backing store.
TEST(AccountSheets, SecureSheetPaintsItsSkyAsAWindow) {
    FakeAccounts fake;
    SecureSheetOnHost on(fake);
    ASSERT_TRUE(on.sheets.presented());
    QDialog* d = on.sheets.presented();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // The first paint reaches the window some passes after it is exposed.
    QColor below;
    waitFor([&] {
        // Reads the pixels of the window on the screen. Grabbing the widget would paint it afresh
        // and miss what the window really holds.
        const QImage img = d->screen()->grabWindow(d->winId()).toImage();
        // A platform may hand back no picture; the attempt is then repeated until waitFor gives
        // up.
        if (img.isNull()) return false;
        below = img.pixelColor(10, img.height() - 20);  // under the last control
        return below.lightness() > 128;
    });
    // Lightness runs from 0 for black to 255, so an unpainted black background fails and the light
    // gradient passes.
    EXPECT_GT(below.lightness(), 128) << qPrintable(below.name());
}
