// One student's road into the community, over the real core and screens,
// against the backend stand-in: a guest account and pilot name from the hub,
// the rules, a comment from the explanation panel; then a second account
// sees the comment, blocks its author and no longer sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentRowView.h"
#include "app/community/CommentsSheet.h"
#include "app/community/CommunityRegeln.h"
#include "app/community/CommunityView.h"
#include "app/round/ExplanationPanel.h"
#include "app/round/RoundEnvironment.h"
#include "app/design/QVPressStyle.h"
#include "core/analytics/AnalyticsPort.h"
#include "core/data/PalomirApp.h"
#include "core/data/auth/SessionStore.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "tests/app/WaitFor.h"
#include "tests/backend/client/ClientSupport.h"

namespace {

using namespace brevanto::app;
using namespace palomir::trainer;
using apptest::waitFor;

// One student: a fresh local database and a client of the stand-in.
struct Student {
    QTemporaryDir dir;
    std::shared_ptr<auth_testing::MemoryGuestStore> guests = std::make_shared<auth_testing::MemoryGuestStore>();
    std::unique_ptr<PalomirApp> app;

    Student() {
        auto& b = brevanto::testing::BackendInstance::shared();
        PalomirAppOptions options;
        options.backend.client = [](const data::auth::SupabaseConfig&) {
            return data::auth::testing::client(std::make_shared<data::auth::MemorySessionStore>());
        };
        app = std::make_unique<PalomirApp>(data::DriverFactory("palomir.db", dir.path().toStdString()),
                                           std::make_shared<data::FallbackQuestionSeedSource>(),
                                           data::auth::SupabaseConfig{b.url, b.anonKey}, "desktop", "test-host",
                                           std::string("EN"), std::make_shared<analytics::NoopAnalytics>(), options);
        app->installGuestCredentialStore(guests);
    }
    QTemporaryDir rulesDir;
    std::shared_ptr<CommunityRegeln> rules = std::make_shared<CommunityRegeln>(rulesDir.filePath("user-defaults.ini"));
    CommunityCore core() { return CommunityCore::fromFacade(*app, brevanto::testing::BackendInstance::shared().url, rules); }
};

domain::Question question(const std::string& id) {
    domain::Translations t;
    t.put("EN", domain::QuestionText{"Which way does the wind blow?", {"North", "East", "South", "West"}});
    return domain::Question(id, domain::Subject::METEOROLOGY, 0, t, {"PPL_A"});
}

CommentsSheet* sheetOf(QDialog* dialog) { return dialog ? dialog->findChild<CommentsSheet*>() : nullptr; }

TEST(CommunityScreensFlow, GuestPostsFromThePanelAndIsBlockedByAnother) {
    const std::string qid = "Q-flow-" + brevanto::testing::uniqueSuffix();
    const std::string text = "Winds are given from where they blow " + brevanto::testing::uniqueSuffix();

    // 1. An offline-fresh student opens the community: a guest with a pilot name.
    Student a;
    ASSERT_FALSE(a.app->authRepository()->currentProfile().get().has_value());
    CommunityView hub(a.core(), {}, {}, {});
    hub.resize(900, 1200);
    hub.show();
    ASSERT_TRUE(waitFor([&] { return hub.hasUsername() && !hub.bereitstellen(); }));
    EXPECT_TRUE(hub.istGast());
    EXPECT_EQ(hub.slot(), CommunityView::Slot::identity);
    const std::string guestId = *hub.myUserId();
    ASSERT_TRUE(a.guests->value.has_value());  // the new guest is kept for later runs

    // 2. The explanation panel opens the comments; the rules come first.
    RoundEnvironment::setCommentsOpener([&a](QWidget* host, const std::string& id) {
        return presentCommentsSheet(host, a.core(), id);
    });
    ExplanationPanel panel(question(qid), 1);
    panel.show();
    ASSERT_NE(panel.commentsButton(), nullptr);
    panel.commentsButton()->click();
    CommentsSheet* sheet = sheetOf(panel.commentsSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return !sheet->loading(); }));
    EXPECT_EQ(sheet->content(), CommentsSheet::Content::empty);
    ASSERT_EQ(sheet->composer(), CommentsSheet::Composer::rules);
    sheet->rulesAcceptButton()->click();
    ASSERT_EQ(sheet->composer(), CommentsSheet::Composer::input);
    sheet->setDraft(QString::fromStdString("  " + text + "\n"));
    sheet->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->posting(); }));
    ASSERT_FALSE(sheet->postError()) << sheet->postError()->toStdString();
    ASSERT_EQ(sheet->comments().size(), 1u);
    EXPECT_EQ(sheet->comments()[0].displayBody, text);
    EXPECT_EQ(sheet->comments()[0].userId, guestId);
    EXPECT_EQ(sheet->draft(), "");
    panel.commentsSheet()->close();

    // 3. A second account sees the comment, blocks its author, and it is gone.
    Student b;
    auto up = b.app->authRepository()->signUpEmail(data::auth::testing::freshEmail(), "long-enough-pw-1", std::nullopt).get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    CommentsSheet other(b.core(), qid, {});
    other.resize(640, 760);
    other.show();
    ASSERT_TRUE(waitFor([&] { return !other.loading(); }));
    ASSERT_EQ(other.content(), CommentsSheet::Content::list);
    auto rows = other.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->comment().displayBody, text);
    EXPECT_EQ(rows[0]->shownName().toStdString(), hub.profile()->username.value());
    rows[0]->blockButton()->click();
    ASSERT_NE(rows[0]->blockConfirm(), nullptr);
    rows[0]->blockConfirm()->findChild<QPushButton*>("confirmBlock")->click();
    ASSERT_TRUE(waitFor([&] { return other.comments().empty() && !other.loading(); }));
    EXPECT_EQ(other.content(), CommentsSheet::Content::empty);

    // The author still sees the own comment.
    panel.commentsButton()->click();
    CommentsSheet* again = sheetOf(panel.commentsSheet());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitFor([&] { return !again->loading(); }));
    EXPECT_EQ(again->comments().size(), 1u);
    EXPECT_EQ(again->composer(), CommentsSheet::Composer::input);  // rules kept for this account
    panel.commentsSheet()->close();
    QApplication::processEvents();
}

}  // namespace
