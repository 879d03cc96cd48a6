/*
 * Drives the pilot-name sheet against a fake core and checks when saving is allowed, what each
 * refusal shows, what success reports and when the rules come first. A test types into the field,
 * presses save and reads the outcome from the sheet, the recorded callbacks and the fake's list of
 * calls. Saving ends asynchronously, so tests look at the busy state right after the press and
 * then wait for the answer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommunityRegeln.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/AccentPill.h"
#include "tests/app/community/CommunityFixture.h"

namespace communitytest {
namespace {

// Holds one shown sheet and records what its callbacks report. The sheet is the last member, so it
// is destroyed before the fake and the records it uses. The callbacks capture this rig's address,
// so a rig must stay where it was built.
struct SheetRig {
    FakeCore fake;
    std::vector<std::string> saved;
    int dismissed = 0;
    std::unique_ptr<UsernameSetupSheet> sheet;

    explicit SheetRig(std::optional<std::string> kontoId = std::nullopt) {
        sheet = std::make_unique<UsernameSetupSheet>(
            fake.core(), kontoId, [this](const std::string& n) { saved.push_back(n); }, [this] { ++dismissed; });
        sheet->resize(640, 500);
        sheet->show();
    }
    void type(const QString& text) { sheet->field()->edit()->setText(text); }
};

TEST(UsernameSheet, SaveNeedsThreeCharactersWithoutOuterSpaces) {
    SheetRig rig;
    // Length is counted in visible characters after outer spaces and tabs are dropped. An a with a
    // combining accent is one character: with "bc" it makes three and passes, with "b" only two,
    // although that is three code points. A trailing newline is not dropped, so "ab" plus newline
    // passes.
    struct Case {
        QString text;
        bool enabled;
    } cases[] = {{"", false}, {"ab", false}, {"     ", false}, {"   ab   ", false}, {"\tab\t", false},
                 {"abc", true}, {"  abc ", true}, {"a\u0301bc", true}, {"a\u0301b", false}, {"ab\n", true}};
    for (const auto& c : cases) {
        rig.type(c.text);
        EXPECT_EQ(rig.sheet->saveEnabled(), c.enabled) << c.text.toStdString();
        EXPECT_EQ(rig.sheet->saveOpacity(), c.enabled ? 1.0 : 0.5) << c.text.toStdString();
    }
}

TEST(UsernameSheet, RefusalsShowTheirTextAndKeepTheName) {
    struct Case {
        std::optional<cm::UsernameError> error;  // none: the call itself fails
        const char* key;
    } cases[] = {{cm::UsernameError::INVALID, "community.username.error.invalid"},
                 {cm::UsernameError::TAKEN, "community.username.error.taken"},
                 {cm::UsernameError::BLOCKED, "community.username.error.blocked"},
                 {cm::UsernameError::AUTH_REQUIRED, "community.username.error.authRequired"},
                 {std::nullopt, "community.username.error.network"}};
    for (const auto& c : cases) {
        SheetRig rig;
        rig.fake.repo->usernameHook = [&](const std::string&) {
            // A failed future stands for a call that never got an answer, which the sheet must
            // show as a network error, unlike a refusal that names its reason.
            if (!c.error) return failing<cm::UsernameResult>();
            return readyFuture(cm::UsernameResult{cm::username::Failure{*c.error}});
        };
        rig.type(" pilot-x ");
        rig.sheet->saveButton()->click();
        // The fake's answer is ready at once, yet the sheet is still busy here because the result
        // is handled later by the event loop.
        EXPECT_TRUE(rig.sheet->busy());
        EXPECT_TRUE(waitFor([&] { return !rig.sheet->busy(); }));
        ASSERT_TRUE(rig.sheet->errorText()) << c.key;
        EXPECT_EQ(*rig.sheet->errorText(), qen(c.key));
        // Only the name that is sent gets trimmed; the field keeps the typed spaces so the user
        // can go on editing.
        EXPECT_EQ(rig.sheet->field()->text(), " pilot-x ");
        EXPECT_TRUE(rig.saved.empty());
        EXPECT_EQ(rig.fake.profileReloads, 0);
        EXPECT_EQ(rig.dismissed, 0);
        EXPECT_EQ(rig.fake.repo->calls.back(), "setUsername:pilot-x");
        // A refusal must release the button again, or the user could not retry.
        EXPECT_TRUE(rig.sheet->saveEnabled());
    }
}

TEST(UsernameSheet, SuccessReportsTheTrimmedNameOnceReloadsTheProfileAndCloses) {
    SheetRig rig;
    // Kept open by the test, so the sheet stays busy until the value is set.
    Promise<cm::UsernameResult> answer;
    rig.fake.repo->usernameHook = [&](const std::string&) { return answer.future(); };
    rig.type("  Maverick_7\t");
    rig.sheet->saveButton()->click();
    EXPECT_FALSE(rig.sheet->saveEnabled());
    rig.sheet->saveButton()->click();  // a second press while busy sends nothing
    EXPECT_EQ(rig.fake.repo->count("setUsername"), 1);
    // Closed while saving: the name is still reported.
    rig.sheet.reset();
    // The answer comes after the sheet is gone, so its handling must not depend on the sheet. The
    // rig and its records are still alive to receive the name.
    answer.setValue(cm::UsernameResult{cm::username::Success{}});
    EXPECT_TRUE(waitFor([&] { return !rig.saved.empty(); }));
    EXPECT_EQ(rig.saved, std::vector<std::string>{"Maverick_7"});
    // The home screen's signed-in line shows the new name, not the old one.
    EXPECT_EQ(rig.fake.profileReloads, 1);

    // The other path: the sheet is still open when the answer comes, so it also asks to be
    // dismissed.
    SheetRig open;
    open.type("Goose_1");
    open.sheet->saveButton()->click();
    EXPECT_TRUE(waitFor([&] { return open.dismissed == 1; }));
    EXPECT_EQ(open.saved, std::vector<std::string>{"Goose_1"});
}

TEST(UsernameSheet, WithoutBackendSaveDoesNothing) {
    SheetRig rig;
    // Switched off after the sheet was built, so the sheet has to look for the backend at save
    // time. It then neither turns busy nor shows an error.
    rig.fake.backend = false;
    rig.type("Iceman");
    rig.sheet->save();
    EXPECT_FALSE(rig.sheet->busy());
    EXPECT_FALSE(rig.sheet->errorText());
    EXPECT_TRUE(rig.fake.repo->calls.empty());
}

TEST(UsernameSheet, RulesComeFirstForAnAccountThatHasNotAccepted) {
    SheetRig rig(std::string("acct-9"));
    EXPECT_FALSE(rig.sheet->gate()->showsContent());
    rig.sheet->gate()->karte()->acceptButton()->click();
    EXPECT_TRUE(rig.sheet->gate()->showsContent());
    // Shares the core with the first sheet, so it sees the acceptance stored there. Acceptance
    // belongs to one account id: acct-9 goes straight to the content, acct-10 still gets the
    // rules.
    UsernameSetupSheet again(rig.fake.core(), std::string("acct-9"), {}, {});
    EXPECT_TRUE(again.gate()->showsContent());
    UsernameSetupSheet other(rig.fake.core(), std::string("acct-10"), {}, {});
    EXPECT_FALSE(other.gate()->showsContent());
}

}  // namespace
}  // namespace communitytest
