/*
 * Drives the topics screens and the home teaser inside the real main window, with the real core
 * and the shipped topic files. Tests steer through the navigator or by clicking, wait until the
 * content view shows the expected screen, then check that screen and, where a route is involved,
 * the navigator's path. The settings for defaults, downloads and language live outside the window,
 * so the fixture makes them before the window exists. Pictures in light and dark are saved along
 * the way for a look by eye; nothing here compares them.
 */
#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "DataHome.h"
#include "FakeCore.h"
#include "app/design/Theme.h"
#include "app/home/HomeArt.h"
#include "app/home/MenuView.h"
#include "app/scenes/CinematicView.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "app/shell/TopicsWiring.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicDetailView.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsView.h"
#include "tests/app/shell/OfflineArgs.h"

using namespace brevanto::app;
using brevanto::app::testing::DataHome;
using brevanto::app::testing::offlineArgs;
using brevanto::app::testing::spin;
using brevanto::app::testing::waitFor;

namespace {

// The topics section, the article route and the home screen's teaser over
// the real core and the shipped topic files; pictures under build/shots.
class TopicsShell : public ::testing::Test {
protected:
    void SetUp() override {
        TopicsEnvironment::setUserDefaultsFile(defaults.path() + "/defaults.ini");
        TopicDetailView::setHeroDownloads(false);
        installTopicSources();
        core = std::make_unique<PalomirAppCoreFacade>(offlineArgs("de-DE"));
        // The window's own core speaks for the language (the app has only one).
        TopicsEnvironment::setLanguageSource([this] {
            // Falls back to DE while there is no core or it has no settings to give. The core
            // pointer is read at each call, so the answer follows the current setting.
            auto s = core ? core->settingsState() : std::nullopt;
            return s ? s->displayLanguage : std::string("DE");
        });
        ASSERT_GT(core->loadQuestions(false).get(), 0);
        window = std::make_unique<MacMainWindow>();
        content = new MacContentView(nav, *core, window.get());
        window->setCentralWidget(content);
        window->resize(1280, 840);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
    }
    void TearDown() override {
        // The content view was built on a reference to the core, so the window goes first. The
        // spin in between lets deferred deletes of its screens run while the core still exists.
        window.reset();
        spin(50);
        core.reset();
        // Set through static functions, these two would otherwise carry over into the next test.
        TopicDetailView::setHeroDownloads(true);
        TopicsEnvironment::setUserDefaultsFile({});
    }
    void shot(const char* name) {
        spin(250);
        window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/") + name + ".png");
    }
    void inTheme(bool dark) {
        // Takes the first theme with the wanted brightness; with no match the theme stays
        // unchanged.
        for (const auto& t : PalomirThemeColors::all())
            if (t.tokens.isDark == dark) {
                setPalomirTheme(content, t);  // the content holds its own theme
                return;
            }
    }

    QTemporaryDir defaults;
    DataHome home;
    std::unique_ptr<PalomirAppCoreFacade> core;
    MacNavigator nav;
    std::unique_ptr<MacMainWindow> window;
    MacContentView* content = nullptr;
};

TEST_F(TopicsShell, SectionRootArticleRouteAndPractice) {
    nav.go(MacSection::topics);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TopicsView*>(content->currentScreen()) != nullptr; }));
    auto* topics = qobject_cast<TopicsView*>(content->currentScreen());
    EXPECT_TRUE(waitFor([&] { return topics->backButton()->isHidden(); }));  // a section root has no way back
    ASSERT_GE(topics->feedCards().size(), 12u);
    for (bool dark : {false, true}) {
        inTheme(dark);
        shot(dark ? "topics-feed-dark" : "topics-feed-light");
    }
    topics->setGridMode(true);
    for (bool dark : {false, true}) {
        inTheme(dark);
        shot(dark ? "topics-grid-dark" : "topics-grid-light");
    }
    topics->setGridMode(false);

    // Kept as a copy, so the checks after the click need not read it from a feed card once the
    // article has replaced the feed.
    const std::string slug = topics->feedCards()[0]->topic().slug;
    topics->feedCards()[0]->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TopicDetailView*>(content->currentScreen()) != nullptr; }));
    EXPECT_EQ(nav.path(), std::vector<Route>{Route::topicDetail(slug)});
    auto* article = qobject_cast<TopicDetailView*>(content->currentScreen());
    ASSERT_NE(article->topic(), nullptr);
    EXPECT_EQ(article->topic()->slug, slug);
    for (bool dark : {false, true}) {
        inTheme(dark);
        shot(dark ? "topic-article-dark" : "topic-article-light");
    }
    // Answer wrongly and look at the explanation further down.
    const auto correct = article->topic()->sampleQuestion.correctIndex;
    // Picks an option that is surely wrong: index 1 if 0 is correct, otherwise 0. The click has to
    // come before the scroll, because the explanation box exists only once the question is
    // answered.
    article->optionRows()[std::size_t(correct == 0 ? 1 : 0)]->click();
    article->scrollArea()->ensureWidgetVisible(article->explanationBox(), 0, 200);
    for (bool dark : {false, true}) {
        inTheme(dark);
        shot(dark ? "topic-answered-dark" : "topic-answered-light");
    }

    // The practice button opens the subject's round intro in the cockpit.
    const auto subject = *article->subject();
    article->practiceButton()->click();
    ASSERT_TRUE(waitFor([&] { return nav.section() == MacSection::cockpit && !nav.path().empty(); }));
    EXPECT_EQ(nav.path(), std::vector<Route>{Route::cinematic(std::string(palomir::trainer::domain::storageId(subject)))});
}

TEST_F(TopicsShell, ArticleBackAndAMissingSlug) {
    // No article has this slug, yet the route still opens the article screen, which shows a
    // message in place of a topic. Going back must lead to the feed with an empty path, although
    // this test never opened the feed first.
    nav.openTopic("gibt-es-nicht");
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TopicDetailView*>(content->currentScreen()) != nullptr; }));
    auto* article = qobject_cast<TopicDetailView*>(content->currentScreen());
    EXPECT_EQ(article->topic(), nullptr);
    EXPECT_NE(article->missingMessage(), nullptr);
    shot("topic-missing-light");
    article->backButton()->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TopicsView*>(content->currentScreen()) != nullptr; }));
    EXPECT_TRUE(nav.path().empty());
}

TEST_F(TopicsShell, HomeShowsTheTopicOfTheDayOverTheStage) {
    ASSERT_TRUE(waitFor([&] { return qobject_cast<MenuView*>(content->currentScreen()) != nullptr; }));
    auto today = TopicsEnvironment::store().dailyEntry(std::chrono::system_clock::now());
    ASSERT_TRUE(today);
    // The topic of the day is asked for in two ways, from the store and from the home screen's
    // helper. The slugs must agree, or the teaser would announce a different article.
    auto day = HomeArt::dailyTopic(QDateTime::currentDateTime());
    ASSERT_TRUE(day);
    EXPECT_EQ(day->slug, today->slug);
    EXPECT_EQ(HomeArt::teaserHeight(), 96);
    // A screen reader names the row as it does the topics screen's own teaser.
    auto* home = qobject_cast<MenuView*>(content->currentScreen());
    ASSERT_NE(home->teaserRow(), nullptr);
    EXPECT_EQ(home->teaserRow()->accessibleName(),
              TopicTeaserRow::accessibleNameFor({today->slug, today->subjectId, today->title}, "DE"));
    EXPECT_TRUE(home->teaserRow()->accessibleName().contains(QString::fromStdString(today->title)));
    for (bool dark : {false, true}) {
        inTheme(dark);
        shot(dark ? "home-stage-dark" : "home-stage-light");
    }
}

}  // namespace
