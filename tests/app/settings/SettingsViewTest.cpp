/*
 * Drives the settings screen the way a user would, by clicking and typing, and checks both what
 * the widgets show and what reaches the fakes behind them. Each test builds a ViewRig, fills its
 * fake store, account, notification centre or calendar, and then calls rig.make() to build the
 * view over them. Stored values arrive after make(), so tests that depend on one wait for it
 * before they click. A check placed straight after a click, with no wait, demands that the effect
 * is immediate; one behind waitFor or settle allows for work that ends later.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "ViewFixture.h"
#include "tests/app/FocusWalk.h"
#include "core/i18n/UiStrings.h"
#include "app/settings/PalomirCatalog.h"
#include "app/settings/StudyPlanSection.h"
#include "app/settings/ThemePicker.h"

namespace settingstest {
using namespace brevanto::app::settingsui;

// Covers three kinds of stored code: DE has a main chip, IT is offered in the menu and brings up
// the hint, and XX belongs to neither, so no chip, hint or tick may show for it.
TEST(SettingsView, LanguageChipsMenuAndHint) {
    struct Case {
        std::string lang;
        std::string chip;  // selected main chip, empty for none
        bool filled;
    };
    for (const Case& c : std::vector<Case>{{"DE", "DE", false}, {"IT", "", true}, {"XX", "", false}}) {
        ViewRig rig;
        rig.mirror.store.stored.displayLanguage = c.lang;
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->displayLanguage() == c.lang; }));
        auto* chips = rig.find<FlowChips>("languages");
        // With an empty c.chip no key can match, so for IT and XX this demands that every main
        // chip is unselected.
        for (const auto& key : chips->keys()) EXPECT_EQ(chips->chip(key)->selected(), key == c.chip) << c.lang << key;
        auto* hint = rig.find<QWidget>("settings.uiOnlyHint");
        EXPECT_EQ(hint->isVisible(), c.filled) << c.lang;
        auto* more = rig.find<QAbstractButton>("moreLanguages");
        // The menu button doubles as the display of a menu language: for IT it carries flag and
        // name, otherwise the general label, even for the unknown XX.
        EXPECT_EQ(more->text(), c.filled ? QString::fromStdString(PalomirCatalog::flag("IT") + "  Italiano")
                                         : rig.s("settings.moreLanguages"));
        int checked = 0;
        for (QAction* a : view.moreLanguagesMenu()->actions()) {
            // The tick is part of the action's text, two spaces and the mark at the end, so the
            // ticked entry is found by its suffix. The language code itself travels in the
            // action's data.
            if (a->text().endsWith(QStringLiteral("  \u2713"))) {
                ++checked;
                EXPECT_EQ(a->data().toString().toStdString(), c.lang);
            }
        }
        EXPECT_EQ(checked, c.filled ? 1 : 0);
    }
}

// Starts from IT so that the hint is showing and the texts are not English yet; the click then has
// to hide the one and replace the others.
TEST(SettingsView, ChoosingAMainLanguageRelabelsTheScreen) {
    ViewRig rig;
    rig.mirror.store.stored.displayLanguage = "IT";
    rig.make();
    ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->displayLanguage() == "IT"; }));
    rig.find<FlowChips>("languages")->chip("EN")->click();
    // No wait here or below: the observer, the hint, the title and the chip labels must have
    // changed by the time click() returns.
    EXPECT_EQ(rig.mirror.observer->displayLanguage(), "EN");
    EXPECT_FALSE(rig.find<QWidget>("settings.uiOnlyHint")->isVisible());
    EXPECT_EQ(rig.find<QLabel>("settings.title")->text(), "Settings");
    EXPECT_EQ(rig.find<FlowChips>("licenses")->chip("PPL_H")->label(),
              QString::fromUtf8(palomir::trainer::i18n::UiStrings::get("EN", "license.ppl_h").data()));
}

// Both rows show one stored value, so choosing in the pilot row has to clear the chip in the radio
// row, although the two are separate FlowChips.
TEST(SettingsView, OneLicenceChipAcrossBothRows) {
    ViewRig rig;
    rig.mirror.store.stored.selectedLicense = "BZF_I";
    rig.make();
    ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->selectedLicense() == "BZF_I"; }));
    auto* pilots = rig.find<FlowChips>("licenses");
    auto* radios = rig.find<FlowChips>("radioLicenses");
    EXPECT_TRUE(radios->chip("BZF_I")->selected());
    for (const auto& k : pilots->keys()) EXPECT_FALSE(pilots->chip(k)->selected());
    pilots->chip("PPL_H")->click();
    EXPECT_TRUE(pilots->chip("PPL_H")->selected());
    EXPECT_FALSE(radios->chip("BZF_I")->selected());
    pilots->chip("PPL_H")->click();  // again: written again
    // Two clicks on the same chip must leave two entries in the write log; choosing what is
    // already chosen is not filtered out.
    ASSERT_TRUE(waitFor([&] { return rig.mirror.store.writes.size() == 2; }));
    EXPECT_EQ(rig.mirror.store.writes[1], "selected_license=PPL_H");
}

TEST(SettingsView, ClockModesAndMotionChips) {
    ViewRig rig;
    rig.mirror.store.stored.backgroundMotion = "calm";
    // A stored mode that no chip stands for. It must select neither clock chip and must not be
    // mapped to one of them, which shows once the row is visible.
    rig.mirror.store.stored.cockpitClockMode = "weird";
    rig.make();
    ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->backgroundMotion() == BackgroundMotion::calm; }));
    // The mode row depends on the clock switch, which starts off here; the click below turns it on
    // and must bring the row up at once.
    EXPECT_FALSE(rig.find<QWidget>("clockModes")->isVisible());
    rig.find<ToggleRow>("cockpitClock")->toggle()->click();
    EXPECT_TRUE(rig.find<QWidget>("clockModes")->isVisible());
    EXPECT_FALSE(rig.find<ChipButton>("clock.today")->selected());
    EXPECT_FALSE(rig.find<ChipButton>("clock.countdown")->selected());
    EXPECT_FALSE(rig.find<ChipButton>("motion.off")->selected());
    EXPECT_TRUE(rig.find<ChipButton>("motion.calm")->selected());
    EXPECT_FALSE(rig.find<ChipButton>("motion.lively")->selected());
}

// Three rounds on one view: cancelled, confirmed, and confirmed with a failing account. The
// counter in the fake rises with each attempt, including the failed one, so it goes 0, 1, 2.
TEST(SettingsView, ResetAsksFirst) {
    ViewRig rig;
    auto& view = rig.make();
    rig.find<QAbstractButton>("resetProgress")->click();
    settle();
    ASSERT_TRUE(view.currentAlert());
    EXPECT_EQ(view.currentAlert()->text(), rig.s("settings.resetConfirmTitle"));
    ASSERT_TRUE(rig.answer(rig.s("common.cancel")));
    EXPECT_EQ(rig.account.resets, 0);
    view.askReset();
    ASSERT_TRUE(rig.answer(rig.s("settings.resetProgress")));
    EXPECT_EQ(rig.account.resets, 1);
    EXPECT_FALSE(view.currentAlert());
    settle();
    // Success stays silent. Checking that here also makes sure the notice awaited further down
    // comes from the failed reset and is no leftover.
    EXPECT_TRUE(view.noticeText().isEmpty());
    // A failed reset does not pass for one that worked.
    rig.account.failReset = true;
    view.askReset();
    ASSERT_TRUE(rig.answer(rig.s("settings.resetProgress")));
    EXPECT_EQ(rig.account.resets, 2);
    ASSERT_TRUE(waitFor([&] { return !view.noticeText().isEmpty(); }));
    EXPECT_EQ(view.noticeText(), rig.s("settings.resetFailed"));
}

// Return, pressed by habit on a confirmation of something that cannot be
// undone, takes the safe way out.
TEST(SettingsView, ReturnOnADestructiveConfirmationCancels) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
    // Each case pairs the call that opens a confirmation with a look at the fake account that
    // tells whether the action went through.
    struct Case {
        const char* what;
        std::function<void()> ask;
        std::function<bool()> happened;
    } cases[] = {
        {"reset", [&] { view.askReset(); }, [&] { return rig.account.resets > 0; }},
        {"deletion", [&] { view.askDeleteAccount(); }, [&] { return !rig.account.deletions.empty(); }},
        {"guest sign-out", [&] { view.askGuestSignOut(); }, [&] { return !rig.account.signOuts.empty(); }},
    };
    // The cases share one view, so each alert has to be closed before the next is asked for. None
    // is confirmed, so the fake's records stay empty from case to case and a later check cannot be
    // misled by an earlier one.
    for (const Case& c : cases) {
        c.ask();
        settle();
        QMessageBox* box = view.currentAlert();
        ASSERT_TRUE(box) << c.what;
        // The key goes to the box itself and not to a named button, so the test depends on which
        // button the box treats as its default.
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        EXPECT_FALSE(c.happened()) << c.what;
        EXPECT_FALSE(box->isVisible()) << c.what;
    }
}

TEST(SettingsView, AFailedSettingsWriteKeepsTheOldChoiceAndSaysSo) {
    ViewRig rig;
    auto& view = rig.make();
    // Set after make() and before the click, so the write that fails is the one for the motion
    // chip.
    rig.mirror.store.failWrites = true;
    rig.find<QAbstractButton>("motion.calm")->click();
    EXPECT_TRUE(rig.find<ChipButton>("motion.calm")->selected());  // at once
    ASSERT_TRUE(waitFor([&] { return !view.noticeText().isEmpty(); }));
    EXPECT_EQ(view.noticeText(), rig.s("settings.saveFailed"));
    // Nothing was stored for the motion, so off is the choice before the click and the one to
    // return to. Both chips are checked, since a rollback that only cleared calm would leave the
    // row without a selection.
    EXPECT_TRUE(rig.find<ChipButton>("motion.off")->selected());
    EXPECT_FALSE(rig.find<ChipButton>("motion.calm")->selected());
}

TEST(SettingsView, NoBackendNoAccountAreaNoDeleteCard) {
    ViewRig rig;
    rig.account.backend = false;
    // The stored consent gives the test something to wait for: once analyticsOn() turns true,
    // loading has got that far, and the hidden areas are not merely a screen that has not loaded
    // yet.
    rig.account.consent = true;
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.analyticsOn(); }));
    EXPECT_FALSE(rig.find<QWidget>("signInSection")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("methodsBlock")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("deleteCard")->isVisible());
    // Deleting without a backend ends in the error alert.
    view.deleteAccount();
    settle();
    ASSERT_TRUE(view.currentAlert());
    EXPECT_EQ(view.currentAlert()->text(), rig.s("settings.deleteAccountError"));
}

// No profile is set, which makes the fake account signed out. The sign-in button only calls back
// to the owner of the view, and the rig counts those calls.
TEST(SettingsView, SignedOutShowsThePromptAndOpensSignIn) {
    ViewRig rig;
    rig.make();
    settle();
    EXPECT_TRUE(rig.find<QWidget>("signInSection")->isVisible());
    rig.find<QAbstractButton>("primary.login.signIn")->click();
    EXPECT_EQ(rig.signIns, 1);
}

TEST(SettingsView, IdentityRowsRemoveAndAddEmailEntries) {
    struct Case {
        std::vector<LinkedIdentity> ids;
        bool fail;
        int removeButtons;
        bool addEmail;
    };
    // Unlinking is offered only with more than one identity, so that the last way to sign in
    // cannot be removed: one row gives 0 buttons, two rows give 2. Adding an email is offered when
    // the loaded list holds none. In the last case the list fails to load, so the entry shows
    // although the account has an email.
    const std::vector<Case> cases{
        {{{"i1", "email", "a@b.c"}}, false, 0, false},
        {{{"i1", "email", "a@b.c"}, {"i2", "google", std::nullopt}}, false, 2, false},
        {{{"i1", "phone", "+49 151"}}, false, 0, true},
        {{{"i1", "email", "a@b.c"}}, true, 0, true},
    };
    for (const auto& c : cases) {
        ViewRig rig;
        rig.account.profile = person("a@b.c");
        rig.account.identities = c.ids;
        rig.account.failIdentities = c.fail;
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
        // The failing case has no list whose arrival could be awaited, so all cases get a fixed
        // pause for the identities to load or fail.
        settle();
        EXPECT_TRUE(rig.find<QWidget>("methodsBlock")->isVisible());
        EXPECT_TRUE(rig.find<QWidget>("deleteCard")->isVisible());
        EXPECT_EQ(int(rig.window->findChildren<QAbstractButton*>("unlink").size()), c.removeButtons);
        EXPECT_EQ(rig.find<QWidget>("link.settings.addEmail")->isVisible(), c.addEmail);
    }
}

TEST(SettingsView, UnlinkReloadsTheList) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    rig.account.identities = {{"i1", "email", "a@b.c"}, {"i2", "google", std::nullopt}};
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.identities().size() == 2; }));
    // The first button belongs to the row of i1, as the last check confirms. The click unlinks
    // directly, with no question in between.
    rig.window->findChildren<QAbstractButton*>("unlink").front()->click();
    // The shorter list comes from the account after the unlinking, which is why it is awaited and
    // not expected at once.
    ASSERT_TRUE(waitFor([&] { return view.identities().size() == 1; }));
    EXPECT_EQ(rig.account.unlinked, (std::vector<std::string>{"i1"}));
}

TEST(SettingsView, SignOutOnceAndAlwaysClearsTheAccount) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
    // Chips named signOut are picked by position, the last one for a signed-in account and the
    // first one in the guest test below. Changing the order in which they are created could make a
    // test press the wrong one.
    auto* chip = rig.window->findChildren<ChipButton*>("signOut").back();
    chip->click();
    // The first sign-out is still pending because the fake holds its promise, so this second call
    // must be swallowed and leave one request.
    view.signOut();
    EXPECT_EQ(rig.account.signOuts.size(), 1u);
    EXPECT_TRUE(view.signingOut());
    EXPECT_EQ(chip->label(), rig.s("settings.signingOut"));
    EXPECT_FALSE(chip->isEnabled());
    // The pending request ends in failure, and the screen must still be signed out afterwards: the
    // local account is cleared whatever the answer is.
    rig.account.signOuts[0].setValue(FakeAccount::fail());
    ASSERT_TRUE(waitFor([&] { return !view.signingOut(); }));
    EXPECT_FALSE(view.isAuthenticated());
    EXPECT_TRUE(rig.find<QWidget>("signInSection")->isVisible());
}

TEST(SettingsView, GuestSignOutAlertCanSecureInstead) {
    ViewRig rig;
    // An address in the anonymous domain is what makes the account a guest. Guests get their own
    // block in place of the list of sign-in methods.
    rig.account.profile = person("x@" + std::string(palomir::trainer::domain::ANON_EMAIL_DOMAIN));
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.isGuest(); }));
    EXPECT_TRUE(rig.find<QWidget>("guestBlock")->isVisible());
    EXPECT_FALSE(rig.find<QWidget>("methodsBlock")->isVisible());
    rig.window->findChildren<ChipButton*>("signOut").front()->click();
    settle();
    // The alert offers a guest a third way besides confirming and cancelling. Taking it must call
    // back to secure the account and must not start a sign-out.
    ASSERT_TRUE(rig.answer(rig.s("guest.settings.secureCta")));
    EXPECT_EQ(rig.secures, 1);
    EXPECT_TRUE(rig.account.signOuts.empty());
    view.askGuestSignOut();
    ASSERT_TRUE(rig.answer(rig.s("guest.signOut.confirm")));
    EXPECT_EQ(rig.account.signOuts.size(), 1u);
}

TEST(SettingsView, DeletionDoneAndFailed) {
    for (bool ok : {true, false}) {
        ViewRig rig;
        rig.account.profile = person("a@b.c");
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
        rig.find<QAbstractButton>("deleteAccount")->click();
        settle();
        ASSERT_TRUE(rig.answer(rig.s("settings.deleteAccountConfirm")));
        // The request starts some time after the answer to the alert. The fake then holds it as a
        // promise, so the busy state lasts until the test sets a value below.
        ASSERT_TRUE(waitFor([&] { return !rig.account.deletions.empty(); }));
        EXPECT_TRUE(view.deleteBusy());
        EXPECT_FALSE(rig.find<QAbstractButton>("deleteAccount")->isEnabled());
        view.deleteAccount();  // a second one while busy does nothing
        EXPECT_EQ(rig.account.deletions.size(), 1u);
        // Ends the held request with either outcome. Success signs the screen out and hides the
        // delete card; failure leaves the account signed in.
        rig.account.deletions[0].setValue(ok ? FakeAccount::ok() : FakeAccount::fail());
        ASSERT_TRUE(waitFor([&] { return !view.deleteBusy(); }));
        ASSERT_TRUE(view.currentAlert());
        if (ok) {
            EXPECT_EQ(view.currentAlert()->text(), rig.s("settings.deleteAccountDone"));
            EXPECT_FALSE(view.isAuthenticated());
            EXPECT_FALSE(rig.find<QWidget>("deleteCard")->isVisible());
        } else {
            EXPECT_EQ(view.currentAlert()->text(), rig.s("settings.deleteAccountError"));
            EXPECT_EQ(view.currentAlert()->informativeText(), rig.s("settings.deleteAccountError"));
            EXPECT_TRUE(view.isAuthenticated());
            ASSERT_TRUE(rig.answer(rig.s("common.close")));
            // Closing the alert also clears the stored error, so the view does not go on reporting
            // a failure the user has dismissed.
            EXPECT_FALSE(view.deleteError());
        }
    }
}

TEST(SettingsView, OptInFlipsBackWhenTheWriteFails) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    rig.account.optIn = false;
    rig.account.optInWrites = false;
    auto& view = rig.make();
    // The value is an optional that stays empty until it is loaded. Clicking earlier would test a
    // switch whose state is not known yet.
    ASSERT_TRUE(waitFor([&] { return view.emailOptIn().has_value(); }));
    rig.find<ToggleRow>("emailOptIn")->toggle()->click();
    EXPECT_EQ(view.emailOptIn(), true);  // at once
    // An empty optional does not compare equal to false, so this waits for a real return to the
    // old value and would not accept one that was merely dropped.
    ASSERT_TRUE(waitFor([&] { return view.emailOptIn() == false; }));
}

TEST(SettingsView, AddEmailSheetKeepsItsTextsAndSendsThemAsTyped) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    // A phone identity alone, so that the entry for adding an email is on the screen and can be
    // clicked.
    rig.account.identities = {{"i1", "phone", "+49"}};
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
    rig.find<QAbstractButton>("link.settings.addEmail")->click();
    ASSERT_TRUE(view.addEmailSheet());
    QTest::keyClicks(view.addEmailSheet()->emailField(), " new@b.c");
    QTest::keyClicks(view.addEmailSheet()->passwordField(), "secret1");
    EXPECT_EQ(view.addEmailSheet()->passwordField()->echoMode(), QLineEdit::Password);
    view.addEmailSheet()->cancelButton()->click();
    // Cancelling takes the sheet away, so the texts have to be kept outside it for the next sheet
    // to show them.
    ASSERT_TRUE(waitFor([&] { return !view.addEmailSheet(); }));
    EXPECT_TRUE(rig.account.emails.empty());
    view.openAddEmail();
    ASSERT_TRUE(view.addEmailSheet());
    // The leading space is still there: the kept text is what was typed, and trimming happens only
    // when it is sent.
    EXPECT_EQ(view.addEmailSheet()->emailField()->text(), " new@b.c");
    // The password is not typed again before saving, so the check on the sent pair also proves
    // that it survived the cancelled sheet.
    view.addEmailSheet()->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view.addEmailSheet(); }));
    ASSERT_EQ(rig.account.emails.size(), 1u);
    // Checked and sent without the stray space.
    EXPECT_EQ(rig.account.emails[0], (std::pair<std::string, std::string>{"new@b.c", "secret1"}));
    // After a successful save the identities are loaded afresh. The list now holds an email next
    // to the phone, which hides the entry for adding one.
    EXPECT_EQ(view.identities().size(), 2u);
    EXPECT_FALSE(rig.find<QWidget>("link.settings.addEmail")->isVisible());
}

// A refused or malformed address keeps the sheet open with the reason; one
// click sends once.
TEST(SettingsView, AddEmailFailuresKeepTheSheetOpen) {
    ViewRig rig;
    rig.account.profile = person("a@b.c");
    rig.account.identities = {{"i1", "phone", "+49"}};
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.isAuthenticated(); }));
    view.openAddEmail();
    // Fetched once and used to the end, which holds only because a failure leaves this same sheet
    // open and does not replace it with a new one.
    AddEmailSheet* sheet = view.addEmailSheet();
    ASSERT_TRUE(sheet);
    // In order: nothing, no at sign, no domain, no name, a domain without a dot, two at signs, and
    // a space inside. Spaces at the edges are trimmed, but an inner one makes the address invalid.
    for (const char* bad : {"", "new", "new@", "@b.c", "new@b", "a@b@c.d", "new @b.c"}) {
        sheet->emailField()->setText(bad);
        sheet->saveButton()->click();
        settle(10);
        EXPECT_EQ(sheet->errorText(), rig.s("settings.emailInvalid")) << bad;
        EXPECT_TRUE(view.addEmailSheet()) << bad;
    }
    // Malformed addresses are stopped in the sheet, so the account has not been asked even once.
    EXPECT_TRUE(rig.account.emails.empty());
    // The field still holds a malformed address after this key. The reason goes because the text
    // was edited, not because it became valid.
    QTest::keyClick(sheet->emailField(), Qt::Key_Backspace);
    EXPECT_TRUE(sheet->errorText().isEmpty());  // typing clears the reason

    rig.account.refuseEmail = true;
    sheet->emailField()->setText("new@b.c");
    QTest::keyClicks(sheet->passwordField(), "secret1");
    sheet->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->errorText().isEmpty(); }));
    // A refusal by the account has its own text, different from the one for a malformed address.
    EXPECT_EQ(sheet->errorText(), rig.s("settings.addEmailFailed"));
    settle();
    ASSERT_TRUE(view.addEmailSheet());
    EXPECT_EQ(sheet->emailField()->text(), "new@b.c");

    rig.account.refuseEmail = false;
    // The fake now leaves the request open, which keeps the sheet in its sending state while the
    // second click and the second opening are tried.
    rig.account.holdEmail = true;
    sheet->saveButton()->click();
    sheet->saveButton()->click();  // the second click of a double click
    view.openAddEmail();
    // One refused request and one held request make two. A repeated send from the double click
    // would make it three.
    EXPECT_EQ(rig.account.emails.size(), 2u);
    rig.account.heldEmail.setValue(SettingsCore::Done{palomir::trainer::domain::Success<std::monostate>{}});
    ASSERT_TRUE(waitFor([&] { return !view.addEmailSheet(); }));
    EXPECT_EQ(rig.account.emails.size(), 2u);
}

TEST(SettingsView, ThemeLockAndSelection) {
    for (bool owned : {false, true}) {
        ViewRig rig;
        // The theme stealth is unlocked by a badge named after it with the prefix theme-, so
        // putting that id into the game state is all that owning it takes.
        if (owned) rig.mirror.store.game.unlockedBadgeIds.insert("theme-stealth");
        auto& view = rig.make();
        ThemePicker* picker = view.themePicker();
        // The lock depends on the badges in the game state, so the chips are judged only once that
        // state has arrived.
        ASSERT_TRUE(waitFor([&] { return view.gameState().state().has_value(); }));
        EXPECT_EQ(picker->lightChips().size(), 11u);
        EXPECT_EQ(picker->darkChips().size(), 10u);
        EXPECT_TRUE(picker->chip("cirrus")->selected());
        ThemeChip* stealth = picker->chip("stealth");
        EXPECT_EQ(stealth->locked(), !owned);
        stealth->click();
        settle();
        // Clicking a locked chip is allowed but only brings up the hint: the theme stays cirrus.
        // With the badge, the same click selects it and no hint appears.
        EXPECT_EQ(rig.mirror.observer->selectedTheme(), owned ? "stealth" : "cirrus");
        EXPECT_EQ(picker->lockedHintShown(), !owned);
        EXPECT_EQ(picker->chip("stealth")->selected(), owned);
        picker->chip("vector")->click();
        settle();
        EXPECT_TRUE(picker->chip("vector")->selected());
        // Looks at the theme in force on the view itself, since a selected chip alone would not
        // show that the colours followed.
        EXPECT_EQ(palomirTheme(&view).tokens.id, "vector");
        EXPECT_EQ(picker->lockedHintShown(), !owned);  // the hint stays
    }
    // The arguments are width, smallest column and gap. The results fit (width + gap) / (column +
    // gap), rounded down and at least 1: (217 + 10) / 114 is just under 2 and gives 1, while 218
    // gives exactly 2. At 50 wide not even one column fits, yet 1 is returned.
    EXPECT_EQ(AdaptiveGrid::columnsFor(217, 104, 10), 1);
    EXPECT_EQ(AdaptiveGrid::columnsFor(218, 104, 10), 2);
    EXPECT_EQ(AdaptiveGrid::columnsFor(332, 104, 10), 3);
    EXPECT_EQ(AdaptiveGrid::columnsFor(446, 104, 10), 4);
    EXPECT_EQ(AdaptiveGrid::columnsFor(300, 132, 8), 2);
    EXPECT_EQ(AdaptiveGrid::columnsFor(50, 132, 8), 1);
}

TEST(SettingsView, StudyPlanGoalTimeReminderAndCalendar) {
    ViewRig rig;
    // The daily goal in points is read as minutes one to one, so 45 here selects the 45-minute
    // chip.
    rig.mirror.store.game.dailyGoalXp = 45;
    // The first request for permission will be refused; the test grants it later to follow the way
    // back from a refusal.
    rig.mirror.center->grant = false;
    auto& view = rig.make();
    StudyPlanSection* plan = view.studyPlan();
    ASSERT_TRUE(waitFor([&] { return plan->goalMinutes() == 45; }));
    EXPECT_TRUE(plan->goalChip(45)->selected());
    EXPECT_EQ(plan->timePicker()->time(), QTime(18, 0));
    plan->timePicker()->setTime(QTime(7, 5));
    // The time is stored as the minute of the day: 7 * 60 + 5 = 425.
    ASSERT_TRUE(waitFor([&] { return rig.mirror.store.stored.studyTimeMinute == 425; }));

    plan->reminderToggle()->click();  // refused
    ASSERT_TRUE(waitFor([&] { return plan->reminderDenied(); }));
    EXPECT_FALSE(plan->reminderToggle()->value());
    EXPECT_TRUE(plan->deniedBox()->isVisible());
    plan->openSettingsButton()->click();
    EXPECT_EQ(rig.account.notificationPanes, 1);
    rig.mirror.center->grant = true;  // allowed in the desktop's settings
    plan->reminderToggle()->click();
    // Trying again after permission was granted must both turn the switch on and clear the earlier
    // refusal, otherwise the box would stay up beside a working reminder.
    ASSERT_TRUE(waitFor([&] { return plan->reminderToggle()->value() && !plan->reminderDenied(); }));
    EXPECT_FALSE(plan->deniedBox()->isVisible());
    ASSERT_TRUE(waitFor([&] { return rig.mirror.center->study().size() == 29; }));  // 07:05 has passed

    EXPECT_FALSE(plan->recreateButton()->isVisible());
    // Chosen before the calendar entry is made, because the length of the event is taken from the
    // goal: 20 minutes.
    plan->goalChip(20)->click();
    EXPECT_EQ(rig.account.goals, (std::vector<int>{20}));
    plan->calendarToggle()->click();
    ASSERT_TRUE(waitFor([&] { return plan->recreateButton()->isVisible(); }));
    EXPECT_EQ(rig.mirror.calendar->saved.back().durationMinutes, 20);
    plan->recreateButton()->click();
    // Making the entry again saves another event, so the fake's list grows to two.
    ASSERT_TRUE(waitFor([&] { return rig.mirror.calendar->saved.size() == 2u; }));
    // The fake names no file and reminders also arrive with the app closed, so neither of the two
    // extra lines has a reason to show.
    EXPECT_FALSE(plan->calendarFileLine()->isVisible());
    EXPECT_FALSE(plan->needsAppHint()->isVisible());
}

// Each step of the time picker used to rebuild a month of reminders; the
// time is taken once editing rests or ends.
TEST(SettingsView, TimePickerStepsMakeOneWriteAndOneRebuild) {
    ViewRig rig;
    rig.mirror.store.stored.studyReminderEnabled = true;
    auto& view = rig.make();
    StudyPlanSection* plan = view.studyPlan();
    ASSERT_TRUE(waitFor([&] { return view.studyPlan()->reminderToggle()->value(); }));
    // Loading may already have started rebuilds, so the steps are measured against this count and
    // not against zero.
    const int before = rig.mirror.observer->reschedulesStarted();
    plan->timePicker()->setFocus();
    for (int i = 0; i < 12; ++i) QTest::keyClick(plan->timePicker(), Qt::Key_Up);
    // Must stay shorter than the rest the section waits for after the last step, or the delayed
    // write would already have happened and the next two checks would fail.
    settle(50);
    EXPECT_EQ(rig.mirror.observer->reschedulesStarted(), before);
    // Log entries have the form key=value, so rfind at position 0 serves as a test for the
    // beginning of the entry and counts writes of this key alone.
    EXPECT_EQ(std::count_if(rig.mirror.store.writes.begin(), rig.mirror.store.writes.end(),
                            [](const std::string& w) { return w.rfind("study_time_minute", 0) == 0; }),
              0);
    // Compares finished rebuilds with the number started before the steps, so it holds only when
    // all earlier ones have ended and exactly one more has.
    ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->reschedulesFinished() == before + 1; }));
    const int written = std::count_if(rig.mirror.store.writes.begin(), rig.mirror.store.writes.end(),
                                      [](const std::string& w) { return w.rfind("study_time_minute", 0) == 0; });
    EXPECT_EQ(written, 1);
    EXPECT_EQ(rig.mirror.store.stored.studyTimeMinute, plan->timePicker()->time().hour() * 60 +
                                                            plan->timePicker()->time().minute());
    // 1080 is 18:00, the time the picker starts from. Without this check the test would also pass
    // if the keys had never moved the time.
    EXPECT_NE(rig.mirror.store.stored.studyTimeMinute, 1080);
    // Editing that ends applies at once.
    plan->timePicker()->setTime(QTime(6, 30));
    emit plan->timePicker()->editingFinished();
    // 6 * 60 + 30 = 390, expected with no wait: the end of editing must not go through the delay
    // that the steps go through.
    EXPECT_EQ(rig.mirror.observer->studyTimeMinute(), 390);
}

// Where reminders need the app open, and where the event went to a file,
// the card says so.
TEST(SettingsView, StudyPlanSaysWhatNeedsTheAppAndWhereTheFileIs) {
    ViewRig rig;
    rig.mirror.center->closedDelivery = false;
    rig.mirror.calendar->file = "/home/pilot/.local/share/palomir.trainer.Brevanto/study-plan.ics";
    auto& view = rig.make();
    StudyPlanSection* plan = view.studyPlan();
    // Reminders are still off, so there is nothing to warn about, even though delivery already
    // needs the app open.
    EXPECT_FALSE(plan->needsAppHint()->isVisible());
    plan->reminderToggle()->click();
    ASSERT_TRUE(waitFor([&] { return plan->reminderToggle()->value(); }));
    EXPECT_TRUE(plan->needsAppHint()->isVisible());
    EXPECT_EQ(plan->needsAppHint()->text(), rig.s("settings.reminderNeedsApp"));
    plan->calendarToggle()->click();
    ASSERT_TRUE(waitFor([&] { return plan->calendarFileLine()->isVisible(); }));
    EXPECT_TRUE(plan->calendarFileLine()->text().contains(rig.mirror.calendar->file));
}

// A calendar that takes its time: the card says at once that it works on it,
// a second click does nothing twice, and the outcome shows when it ends.
TEST(SettingsView, CalendarEntryShowsItsWorkAndItsOutcome) {
    for (const bool fails : {false, true}) {
        ViewRig rig;
        rig.mirror.calendar->failSave = fails;
        // Holds the save open so that the state between click and outcome can be looked at;
        // without it the text about adding might be gone before the check.
        rig.mirror.calendar->holdSaves();
        auto& view = rig.make();
        StudyPlanSection* plan = view.studyPlan();
        QLabel* status = plan->calendarStatusLine();
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(status->isVisible());
        plan->calendarToggle()->click();
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text(), rig.s("settings.calendarAdding"));
        EXPECT_FALSE(plan->calendarToggle()->isEnabled());
        // Pressed while the switch is disabled and the save is pending. The single access request
        // counted at the end shows that it started nothing.
        plan->calendarToggle()->click();
        rig.mirror.calendar->releaseSaves();
        const QString outcome = rig.s(fails ? "settings.calendarFailed" : "settings.calendarAdded");
        ASSERT_TRUE(waitFor([&] { return status->text() == outcome; })) << status->text().toStdString();
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(plan->calendarToggle()->isEnabled());
        // After a failure the switch goes back to off and nothing is saved, so it does not claim
        // an entry that was never made. The status line stays visible in both outcomes.
        EXPECT_EQ(plan->calendarToggle()->value(), !fails);
        EXPECT_EQ(rig.mirror.calendar->saved.size(), fails ? 0u : 1u);
        EXPECT_EQ(rig.mirror.calendar->accessRequests, 1);
    }
}

TEST(SettingsView, StoredGoalOutsideTheChipsHighlightsNone) {
    ViewRig rig;
    // Lies between the chips for 20 and 45 and matches none. The section keeps 25 as the goal and
    // does not round it to the nearest chip.
    rig.mirror.store.game.dailyGoalXp = 25;
    auto& view = rig.make();
    ASSERT_TRUE(waitFor([&] { return view.studyPlan()->goalMinutes() == 25; }));
    for (int m : StudyPlanSection::kGoals) EXPECT_FALSE(view.studyPlan()->goalChip(m)->selected());
}

TEST(SettingsView, AboutLinesAndLinks) {
    ViewRig rig;
    auto& view = rig.make();
    const QStringList lines = view.versionText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Brevanto · v2.3 (57)");
    EXPECT_TRUE(lines[1].endsWith(": ECQB-PPL R26.2"));
    EXPECT_TRUE(lines[2].startsWith("28 "));
    // Makes opening the mail address fail, so the one click has to try a second link. The fake
    // records attempts and not successes, so both appear, in the order tried.
    rig.account.mailOpens = false;
    rig.find<QAbstractButton>("link.settings.contact")->click();
    ASSERT_EQ(rig.account.opened.size(), 2u);
    EXPECT_EQ(rig.account.opened[0], SettingsView::kontaktURL());
    EXPECT_EQ(rig.account.opened[1], SettingsView::supportURL());
    EXPECT_EQ(SettingsView::kontaktURL().scheme(), "mailto");
}

TEST(SettingsView, AnalyticsSwitchWritesConsentAtOnce) {
    ViewRig rig;
    rig.account.consent = true;
    auto& view = rig.make();
    // Waits for the stored consent, so that the click turns the switch off and does not turn on
    // one that has not loaded yet.
    ASSERT_TRUE(waitFor([&] { return view.analyticsOn(); }));
    rig.find<ToggleRow>("analytics")->toggle()->click();
    EXPECT_FALSE(view.analyticsOn());
    EXPECT_EQ(rig.account.consentWrites, (std::vector<bool>{false}));
}

TEST(SettingsView, BackButton) {
    ViewRig rig;
    auto& view = rig.make();
    view.backButton()->click();
    EXPECT_EQ(rig.backs, 1);
}

// Tab reaches every control of the screen in reading order, and each shows
// where the keyboard is, in a light and a dark theme.
TEST(SettingsView, TabWalksEveryControlInOrderWithARing) {
    ViewRig rig;
    auto& view = rig.make({1024, 700});
    apptest::expectTabWalk(&view, 20, "settings");
}

}  // namespace settingstest
