/*
 * Drives a complete application window over a fake core with key presses, mouse clicks and menu
 * triggers, then checks that navigator, sidebar, menus and the shown screen agree. The fixture
 * builds a new app for each test and keeps raw pointers into it, while the fake core is shared, so
 * setup resets its settings and sync flag. Input reaches the navigator, and the result is read
 * back through the content view and the menu actions. Setting changes come from the core side: a
 * test writes them into the fake and calls poll(), or publishes them directly with setLanguage().
 * Navigation that crosses sections may need one more event-loop turn before it can be read.
 */
#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeCore.h"
#include "app/design/Theme.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacCommands.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/MacSidebar.h"
#include "app/shell/MissingRecordView.h"
#include "app/settings/SettingsObserver.h"
#include "app/shell/ShellText.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using brevanto::app::testing::sharedFake;
using brevanto::app::testing::spin;
using brevanto::app::testing::waitFor;
using palomir::trainer::design::BrandTokens;

namespace {

// Writes a picture of the widget for people to look at; no check reads it. The result of save() is
// ignored, so a failed write does not fail the test.
void saveShot(QWidget* w, const QString& name) {
    // QPixmap::save() does not create folders, so the target folder has to exist first.
    QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
    const QString path = QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/") + name + ".png";
    // Under a real X server (xvfb-run) the screen grab shows what the window manager composed.
    if (QGuiApplication::platformName() == "xcb" && w->windowHandle())
        w->screen()->grabWindow(w->winId()).save(path);
    else
        w->grab().save(path);
}

// Owns one app per test. The raw pointers lead into objects that belong to that app, so they are
// valid only from the end of SetUp() until app is reset or replaced.
class MainWindow : public ::testing::Test {
protected:
    // The order counts: the terminator is installed before the window exists, so a quit raises a
    // counter instead of ending the test process, and the pointers are fetched only once
    // buildWindow() has run.
    void SetUp() override {
        auto& fake = sharedFake();
        // A fresh settings object drops the language and theme an earlier test left in the shared
        // fake. English is then set because many checks compare English texts.
        fake.settings = ShellSettings{};
        fake.settings->displayLanguage = "EN";
        fake.syncManager = false;
        app = std::make_unique<MacApp>();
        app->setTerminator([this] { ++terminated; });
        window = app->buildWindow();
        window->show();
        // Qt delivers key shortcuts only to an active window, so every test that uses keys()
        // depends on this call.
        QApplication::setActiveWindow(window);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with the
        // pointers below still null.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        nav = &app->nav();
        content = app->content();
        commands = app->commands();
    }
    // Destroys the app while the whole fixture still exists. The terminator captured this and
    // writes to terminated, which is declared after app and would otherwise end its life first.
    void TearDown() override { app.reset(); }

    // Sends the sequence to the window and runs the pending events once, so a simple section
    // switch is finished on return. Navigation that queues further work can need another pass.
    void keys(QKeySequence seq) {
        QTest::keySequence(window, seq);
        QCoreApplication::processEvents();
    }
    // The names have two forms: "root." plus the section's raw value for a section root, as in
    // "root.topics", and "route." plus the kind of route for a pushed screen, as in
    // "route.topicDetail".
    QString screenName() const { return content->currentScreen()->objectName(); }
    // isVisible() is also false when a parent is hidden, so this is meaningful only while the
    // window is shown.
    bool sidebarShown() const { return content->sidebar()->isVisible(); }

    std::unique_ptr<MacApp> app;
    MacMainWindow* window = nullptr;
    MacNavigator* nav = nullptr;
    MacContentView* content = nullptr;
    MacCommands* commands = nullptr;
    // A counter and not a flag, so that a quit carried out twice can be told from one carried out
    // once.
    int terminated = 0;
};

}  // namespace

TEST_F(MainWindow, opensAsTheMainWindowWithGroupedSidebar) {
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Brevanto");
    EXPECT_EQ(window->size(), QSize(1280, 840));
    EXPECT_GE(content->minimumWidth(), 960);
    EXPECT_GE(content->minimumHeight(), 660);
    EXPECT_EQ(content->sidebar()->width(), 252);
    EXPECT_EQ(screenName(), "root.cockpit");

    // The leading empty string stands for the untitled first group, so five texts go with only
    // four header rows in the list.
    EXPECT_EQ(content->sidebar()->headerTexts(),
              (QStringList{QString(), "Learn", "Progress", "Pilots", "Account"}));
    QListWidget* list = content->sidebar()->list();
    EXPECT_EQ(list->count(), 14);  // ten rows and four headers
    EXPECT_EQ(content->sidebar()->rowOf(MacSection::schools)->text(), "Find a flight school");
    EXPECT_TRUE(content->sidebar()->rowOf(MacSection::cockpit)->isSelected());
    EXPECT_EQ(content->sidebar()->findChild<QLabel*>("productName")->text(), "Brevanto");
    saveShot(window, "shell-main");

    // Relabelled in the new display language; the product name stays.
    sharedFake().settings->displayLanguage = "DE";
    // Reads the changed settings now instead of waiting for the next regular poll.
    content->settings().poll();
    EXPECT_EQ(content->sidebar()->rowOf(MacSection::schools)->text(), "Flugschule finden");
    EXPECT_EQ(content->sidebar()->headerTexts()[1], "Lernen");
    EXPECT_EQ(content->sidebar()->findChild<QLabel*>("productName")->text(), "Brevanto");
}

TEST_F(MainWindow, sectionShortcutsSwitchSections) {
    // The cockpit comes last on purpose of the check: it is the start section, so as first case it
    // would pass even if its shortcut did nothing. Ending there also gives the Ctrl+0 check below
    // a known section to stay on.
    const std::vector<std::pair<QKeySequence, MacSection>> cases = {
        {QKeySequence("Ctrl+5"), MacSection::statistics}, {QKeySequence("Ctrl+2"), MacSection::flightPath},
        {QKeySequence("Ctrl+9"), MacSection::shop},       {QKeySequence("Ctrl+8"), MacSection::schools},
        {QKeySequence("Ctrl+3"), MacSection::topics},     {QKeySequence("Ctrl+4"), MacSection::radio},
        {QKeySequence("Ctrl+6"), MacSection::logbook},    {QKeySequence("Ctrl+7"), MacSection::community},
        {QKeySequence("Ctrl+,"), MacSection::settings},   {QKeySequence("Ctrl+1"), MacSection::cockpit},
    };
    for (const auto& [seq, section] : cases) {
        SCOPED_TRACE(seq.toString().toStdString());
        keys(seq);
        EXPECT_EQ(nav->section(), section);
        // For Ctrl+5 this compares with "root.statistics", which ties the shown screen to the
        // navigator's section and not just to the selected row.
        EXPECT_EQ(screenName().toStdString(), "root." + std::string(mac_section::rawValue(section)));
        EXPECT_TRUE(content->sidebar()->rowOf(section)->isSelected());
    }
    keys(QKeySequence("Ctrl+0"));  // no section has it
    EXPECT_EQ(nav->section(), MacSection::cockpit);
}

TEST_F(MainWindow, pushedScreenIsKeptPerSection) {
    keys(QKeySequence("Ctrl+3"));
    nav->push(Route::topicDetail("density-altitude"));
    EXPECT_EQ(screenName(), "route.topicDetail");
    // The root screen counts here, so one pushed route gives two screens, whereas nav->path()
    // holds only the pushed routes and is empty at the root.
    EXPECT_EQ(content->stackScreens().size(), 2u);

    // Leaves and returns: the statistics root must not inherit the topics stack, and the topic
    // must still be on top afterwards.
    keys(QKeySequence("Ctrl+5"));
    EXPECT_EQ(screenName(), "root.statistics");
    keys(QKeySequence("Ctrl+3"));
    EXPECT_EQ(screenName(), "route.topicDetail");

    // Choosing the shown section again in the sidebar leaves the stack alone.
    QListWidget* list = content->sidebar()->list();
    // visualItemRect() answers in viewport coordinates, which is why the click goes to the
    // viewport and not to the list itself.
    QRect row = list->visualItemRect(content->sidebar()->rowOf(MacSection::topics));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(screenName(), "route.topicDetail");

    // The pushed screen goes back through its own button; the root has none.
    auto* back = content->currentScreen()->findChild<QAbstractButton*>("backButton");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screenName(), "root.topics");
    // The root may have no back button at all or one that is hidden explicitly. isHidden() tests
    // the button's own state and would not be satisfied merely because a parent is invisible.
    auto* rootBack = content->currentScreen()->findChild<QAbstractButton*>("backButton");
    EXPECT_TRUE(!rootBack || rootBack->isHidden());

    // Ctrl+[ pops, and does nothing on an empty stack.
    nav->push(Route::topicDetail("a"));
    // The action follows the stack: enabled with one pushed route, disabled again once the
    // shortcut has removed it.
    EXPECT_TRUE(commands->backAction()->isEnabled());
    keys(QKeySequence("Ctrl+["));
    EXPECT_TRUE(nav->path().empty());
    EXPECT_FALSE(commands->backAction()->isEnabled());
    keys(QKeySequence("Ctrl+["));
    EXPECT_EQ(nav->section(), MacSection::topics);

    // Clicking another row switches.
    row = list->visualItemRect(content->sidebar()->rowOf(MacSection::community));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(nav->section(), MacSection::community);
}

// A round locks the navigation items and hides the sidebar until it is left. The test first proves
// that the sidebar can be hidden and shown by hand, so that the later waits observe the round's
// own effect.
TEST_F(MainWindow, roundDisablesNavigationAndHidesSidebar) {
    content->toggleSidebar();  // hidden by hand before the round
    EXPECT_TRUE(waitFor([&] { return !sidebarShown(); }));
    content->toggleSidebar();
    // Visibility alone says nothing about the width, so the wait also asks for at least 210
    // pixels, somewhat below the 252 of a freshly opened window.
    EXPECT_TRUE(waitFor([&] { return sidebarShown() && content->sidebar()->width() >= 210; }));

    keys(QKeySequence("Ctrl+4"));
    // Started from the radio section, the round first switches to the cockpit and gets its route
    // one event-loop turn later, hence the extra pass after keys().
    keys(QKeySequence("Ctrl+N"));
    QCoreApplication::processEvents();
    ASSERT_EQ(nav->section(), MacSection::cockpit);
    ASSERT_TRUE(nav->inRound());
    EXPECT_EQ(screenName(), "route.play");
    EXPECT_EQ(content->columns(), MacContentView::Columns::detailOnly);
    ASSERT_TRUE(waitFor([&] { return !sidebarShown(); }));
    saveShot(window, "shell-round");

    // Collects the items that must be locked: settings, mixed flight, back, the sections and the
    // subjects. Help items stay usable during a round and are checked apart from them.
    std::vector<QAction*> navItems = {commands->settingsAction(), commands->mixedFlightAction(),
                                      commands->backAction()};
    navItems.insert(navItems.end(), commands->sectionActions().begin(), commands->sectionActions().end());
    navItems.insert(navItems.end(), commands->subjectActions().begin(), commands->subjectActions().end());
    // The loop below would pass on an empty list, so this makes sure there are subject items to
    // check.
    EXPECT_FALSE(commands->subjectActions().empty());
    for (QAction* a : navItems) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : commands->helpActions()) EXPECT_TRUE(a->isEnabled());

    // Ctrl+2 and Ctrl+, would change the section and Ctrl+[ would empty the path; the two checks
    // that follow cover both effects.
    for (const char* seq : {"Ctrl+2", "Ctrl+,", "Ctrl+[", "Ctrl+N"}) keys(QKeySequence(seq));
    EXPECT_EQ(nav->section(), MacSection::cockpit);
    EXPECT_EQ(nav->path(), std::vector<Route>{Route::play(std::nullopt)});
    // A click on a sidebar row is refused too (the row list is only hidden, not gone).
    content->sidebar()->list()->setCurrentItem(content->sidebar()->rowOf(MacSection::shop));
    // The list has already moved its own selection to the shop row, so the sidebar must put it
    // back on the section the navigator kept.
    EXPECT_EQ(nav->section(), MacSection::cockpit);
    EXPECT_TRUE(content->sidebar()->rowOf(MacSection::cockpit)->isSelected());

    // Leaving the round brings the sidebar and the menus back.
    auto* exit = content->currentScreen()->findChild<QAbstractButton*>("backButton");
    ASSERT_NE(exit, nullptr);
    QTest::mouseClick(exit, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screenName(), "root.cockpit");
    ASSERT_TRUE(waitFor([&] { return sidebarShown() && content->sidebar()->width() >= 210; }));
    EXPECT_TRUE(commands->mixedFlightAction()->isEnabled());
    EXPECT_FALSE(commands->backAction()->isEnabled());
}

TEST_F(MainWindow, subjectItemStartsTheIntroOnTheCockpitStack) {
    // Starts in the logbook so that the subject item has to cross to the cockpit; its own stack
    // must come out unchanged at the end.
    keys(QKeySequence("Ctrl+6"));
    std::vector<std::string> ids;
    // Each action carries its subject id as data while its text is the translated name. Ids are
    // compared in order, so a missing or moved subject fails too.
    for (QAction* a : commands->subjectActions()) ids.push_back(a->data().toString().toStdString());
    EXPECT_EQ(ids, MacApp::menuSubjects());
    ASSERT_FALSE(commands->subjectActions().empty());
    QAction* first = commands->subjectActions().front();
    EXPECT_EQ(first->text(), subjectName("EN", ids.front()));
    first->trigger();
    // The route reaches the cockpit stack only on this turn, after the section has changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->section(), MacSection::cockpit);
    EXPECT_EQ(nav->path(), std::vector<Route>{Route::cinematic(ids.front())});
    EXPECT_EQ(screenName(), "route.cinematic");
    EXPECT_TRUE(nav->pathOf(MacSection::logbook).empty());
}

TEST_F(MainWindow, menuLabelsAndItems) {
    EXPECT_TRUE(commands->settingsAction()->text().endsWith(QStringLiteral(" \u2026")));
    EXPECT_EQ(commands->settingsAction()->shortcut(), QKeySequence("Ctrl+,"));
    // Nine actions for ten sections: settings has its own menu item, so looking it up among the
    // section actions gives null.
    ASSERT_EQ(commands->sectionActions().size(), 9u);
    EXPECT_EQ(commands->sectionAction(MacSection::settings), nullptr);
    for (QAction* a : commands->sectionActions()) EXPECT_NE(a->shortcut(), QKeySequence("Ctrl+0"));
    // "&" in a text is shown, not taken as a mnemonic.
    EXPECT_EQ(commands->sectionAction(MacSection::radio)->text(), "Radiotelephony · BZF && AZF");
    EXPECT_EQ(commands->flyMenu()->title(), "Fly");
    EXPECT_EQ(commands->helpActions()[1]->text(), uiText("EN", "settings.contact"));
    EXPECT_EQ(MacCommands::privacyUrl().path(), "/datenschutz.html");
    EXPECT_EQ(MacCommands::contactUrl().scheme(), "mailto");
    EXPECT_EQ(MacCommands::websiteUrl().scheme(), "https");
}

// A language picked on the settings screen reaches the sidebar and every
// menu at once, before the next poll of the stored settings.
TEST_F(MainWindow, languagePickedInTheSettingsRelabelsSidebarAndMenusAtOnce) {
    // Literal texts to expect in each language. Labels without a field here are looked up by key
    // with uiText() instead.
    struct Texts {
        const char* lang;
        const char* view;
        const char* help;
        const char* toggle;
        const char* quit;
    };
    // English is already active from SetUp(), so German and French are the passes that need a real
    // change. French comes last and is what the picture and the final check see.
    for (const Texts& t : {Texts{"EN", "View", "Help", "Toggle Sidebar", "Quit Brevanto"},
                           Texts{"DE", "Darstellung", "Hilfe", "Seitenleiste ein-/ausblenden", "Brevanto beenden"},
                           Texts{"FR", "Présentation", "Aide", "Afficher/masquer la barre latérale", "Quitter Brevanto"}}) {
        SCOPED_TRACE(t.lang);
        content->settings().setLanguage(t.lang);
        // No event loop ran: only the published change can have done it.
        EXPECT_EQ(content->sidebar()->rowOf(MacSection::schools)->text(), uiText(t.lang, "schools.navCta"));
        EXPECT_EQ(content->sidebar()->headerTexts()[1], uiText(t.lang, "mac.nav.learn"));
        EXPECT_EQ(commands->viewMenu()->title(), t.view);
        EXPECT_EQ(commands->helpMenu()->title(), t.help);
        EXPECT_EQ(commands->sidebarToggleAction()->text(), t.toggle);
        EXPECT_EQ(commands->quitAction()->text(), t.quit);
        EXPECT_EQ(commands->flyMenu()->title(), uiText(t.lang, "mac.menu.fly"));
        // Keeps the stored language equal to the picked one; otherwise a poll during spin() would
        // read an older language and could relabel everything again.
        sharedFake().settings->displayLanguage = t.lang;  // as the write stores it
    }
    saveShot(window, "shell-language-fr");
    // The stored language, read by the poll, stays what was picked.
    spin(1200);
    EXPECT_EQ(commands->viewMenu()->title(), "Présentation");
}

TEST_F(MainWindow, unknownSchoolShowsTheMissingRecordScreen) {
    keys(QKeySequence("Ctrl+8"));
    // The route goes on the stack although no school has this id, and the unknown record shows
    // only in the screen built for it. That is why the back button below still has one route to
    // remove.
    nav->push(Route::flightSchoolDetail("no-such-school"));
    // qobject_cast gives null for a screen of another class, so the assertion below also proves
    // the type.
    auto* missing = qobject_cast<MissingRecordView*>(content->currentScreen());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->findChild<QLabel*>("title")->text(), uiText("EN", "schools.emptyTitle"));
    EXPECT_EQ(missing->findChild<QLabel*>("hint")->text(), uiText("EN", "schools.emptyHint"));
    auto* back = missing->findChild<QAbstractButton*>("backButton");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "Back");
    saveShot(window, "shell-missing-school");
    QTest::mouseClick(back, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(screenName(), "root.schools");
    EXPECT_TRUE(nav->path().empty());
}

TEST_F(MainWindow, themeChangeRecoloursTheWholeWindow) {
    const auto& all = BrandTokens::Themes::all();
    // Takes the first dark theme with a non-empty sky from the token list, so the test is not tied
    // to one theme's name.
    auto dark = std::find_if(all.begin(), all.end(), [](const auto& t) { return t.isDark && !t.sky.empty(); });
    ASSERT_NE(dark, all.end());
    // Kept for two comparisons: the dark theme must differ from this colour, and the fallback at
    // the end must bring exactly it back.
    const QColor cirrusWindow = window->palette().color(QPalette::Window);
    EXPECT_EQ(palomirTheme(content->sidebar()).tokens.id, BrandTokens::Themes::Cirrus().id);
    const QImage before = content->grab().toImage();

    sharedFake().settings->selectedTheme = dark->id;
    content->settings().poll();
    QCoreApplication::processEvents();
    EXPECT_EQ(palomirTheme(content->sidebar()).tokens.id, dark->id);
    EXPECT_EQ(palomirTheme(content->currentScreen()).tokens.id, dark->id);
    EXPECT_EQ(window->palette().color(QPalette::Highlight), Color(dark->accent));
    EXPECT_NE(window->palette().color(QPalette::Window), cirrusWindow);
    const QImage after = content->grab().toImage();
    // An x of 20 lies inside the 252 pixel sidebar and 800 lies right of it. With two device
    // pixels per unit the points fall on 10 and 400, still on the same sides.
    const QPoint inSidebar(20, 400), inDetail(800, 20);
    EXPECT_NE(before.pixel(inSidebar), after.pixel(inSidebar));
    EXPECT_NE(before.pixel(inDetail), after.pixel(inDetail));
    saveShot(window, "shell-dark-theme");

    // An id that matches no theme leads back to Cirrus and does not keep the dark theme shown
    // before.
    sharedFake().settings->selectedTheme = "theme-that-was-removed";
    content->settings().poll();
    EXPECT_EQ(palomirTheme(content->sidebar()).tokens.id, BrandTokens::Themes::Cirrus().id);
    EXPECT_EQ(window->palette().color(QPalette::Window), cirrusWindow);
}

TEST_F(MainWindow, closingTheWindowQuitsAfterTheSyncGrace) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "with sync manager" : "without sync manager");
        // GoogleTest has already called this once; calling it again gives each pass a fresh app
        // and window. It also clears syncManager, so the flag has to be set afterwards.
        SetUp();
        sharedFake().syncManager = sync;
        // Drops the calls recorded so far, so a "background" entry found below belongs to this
        // close.
        sharedFake().calls.clear();
        window->close();
        app->requestQuit();  // a second request while one waits changes nothing
        // Without a sync manager the quit comes at once; with one it is left
        // to the grace timer, which only the event loop can run.
        EXPECT_EQ(terminated, sync ? 0 : 1);
        const auto& calls = sharedFake().calls;
        if (sync) { EXPECT_NE(std::find(calls.begin(), calls.end(), "background"), calls.end()); }
        ASSERT_TRUE(waitFor([&] { return terminated > 0; }));
        // The two requests came right after one another, so a second grace timer would fire
        // shortly after the first. These 50 ms give it time to show up as a count of 2.
        spin(50);
        EXPECT_EQ(terminated, 1);
        // SetUp() does not touch the counter, so it is cleared here for the next pass.
        terminated = 0;
    }
    sharedFake().syncManager = false;
}
