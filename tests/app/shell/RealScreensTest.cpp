/*
 * Runs the window content over the real core and checks that sections and routes lead to the
 * proper screen classes. A test moves the navigator or clicks inside a screen, then waits until
 * the content view shows the expected class. Screens can appear before their data, so some tests
 * wait a second time for the loaded state. Pictures are saved along the way without being
 * compared.
 */
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "DataHome.h"
#include "FakeCore.h"
#include "app/home/MenuView.h"
#include "app/round/PlayView.h"
#include "app/round/RadioView.h"
#include "app/design/Theme.h"
#include "app/settings/SettingsView.h"
#include "app/settings/ThemePicker.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "tests/app/shell/OfflineArgs.h"
#include "tests/app/shell/RealWindow.h"

using namespace brevanto::app;
using brevanto::app::testing::DataHome;
using brevanto::app::testing::offlineArgs;
using brevanto::app::testing::spin;
using brevanto::app::testing::waitFor;

namespace {

// The main window's content over the real core on a throwaway data folder.
class RealScreens : public brevanto::app::testing::RealWindow {
protected:
};

}  // namespace

TEST_F(RealScreens, cockpitRootIsTheHomeScreenAndAPlayRouteShowsTheRound) {
    // The pointer is kept for the end of the test, where the same object must be shown again; a
    // newly built home screen would fail there.
    auto* home = qobject_cast<MenuView*>(content->currentScreen());
    ASSERT_NE(home, nullptr) << content->currentScreen()->metaObject()->className();
    EXPECT_FALSE(home->subjects().empty());

    QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
    spin(300);
    window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/wiring-home-test.png"));

    nav.push(Route::play(std::nullopt));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<PlayView*>(content->currentScreen()) != nullptr; }));
    // waitFor() only reports success, so the cast is repeated to get the pointer.
    auto* play = qobject_cast<PlayView*>(content->currentScreen());
    // The play screen can be in place before its round is; shown() tells when the round itself is
    // displayed.
    EXPECT_TRUE(waitFor([&] { return play->shown() == PlayView::Shown::round; }));
    // Gives the screen time to lay out and paint before the picture is taken.
    spin(300);
    window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/wiring-play-test.png"));

    // Leaving the round drops the play screen and shows the same home screen again.
    nav.popToRoot();
    ASSERT_TRUE(waitFor([&] { return content->currentScreen() == home; }));
}

TEST_F(RealScreens, radioSectionRootIsTheRadioScreenAndStartsARadioRound) {
    nav.go(MacSection::radio);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<RadioView*>(content->currentScreen()) != nullptr; }));
    auto* radio = qobject_cast<RadioView*>(content->currentScreen());
    // Needs both conditions: rows().front() below must not be called on an empty list.
    ASSERT_TRUE(waitFor([&] { return radio->geladen() && !radio->rows().empty(); }));
    radio->rows().front()->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<PlayView*>(content->currentScreen()) != nullptr; }));
    // The click happened in the radio section, but the round runs on the cockpit stack.
    EXPECT_EQ(nav.section(), MacSection::cockpit);
    // Fatal on purpose of the next lines, since back() on an empty path is undefined.
    ASSERT_EQ(nav.path().size(), 1u);
    EXPECT_EQ(nav.path().back().kind, Route::Kind::radioPlay);
    EXPECT_EQ(nav.path().back().license, "BZF_I");
}

TEST_F(RealScreens, settingsSectionPicksAThemeForTheWholeWindow) {
    nav.go(MacSection::settings);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<SettingsView*>(content->currentScreen()) != nullptr; }));
    auto* settings = qobject_cast<SettingsView*>(content->currentScreen());
    ASSERT_TRUE(settings->themePicker());
    // Finds the chip by theme id; a null result stops the test before the click.
    ThemeChip* nocturne = settings->themePicker()->chip("nocturne");
    ASSERT_TRUE(nocturne);
    nocturne->click();
    // The window follows as soon as the write is stored.
    EXPECT_TRUE(waitFor([&] { return palomirTheme(content).tokens.id == "nocturne"; }));
    // And stays so once the polls have read the stored choice.
    spin(1500);
    EXPECT_EQ(palomirTheme(content).tokens.id, "nocturne");
    window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/wiring-settings-test.png"));
}

TEST_F(RealScreens, progressSectionsShowTheirScreens) {
    // Pairs each section with the full class name, namespace included, as the meta object reports
    // it. Comparing text spares this test the headers of these screens.
    const std::pair<MacSection, const char*> sections[] = {
        {MacSection::statistics, "brevanto::app::StatisticsView"},
        {MacSection::flightPath, "brevanto::app::FlightPathView"},
        {MacSection::shop, "brevanto::app::ShopView"},
        {MacSection::logbook, "brevanto::app::AchievementsView"},
    };
    for (const auto& [section, className] : sections) {
        nav.go(section);
        ASSERT_TRUE(waitFor([&] {
            // The null check comes first, because the wait may look while no screen is set.
            return content->currentScreen() && QString(content->currentScreen()->metaObject()->className()) == className;
        })) << className;
        spin(200);
        // A section root has nothing to go back to, so no button with "back" in its object name,
        // in upper or lower case, may be visible.
        for (auto* back : content->currentScreen()->findChildren<QAbstractButton*>()) {
            if (back->objectName().contains("back", Qt::CaseInsensitive)) {
                EXPECT_FALSE(back->isVisible()) << className;
            }
        }
        // The raw value makes the file name distinct for each section, as in
        // "wiring-flightPath-test.png".
        window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/wiring-") +
                            QString::fromUtf8(mac_section::rawValue(section).data()) + "-test.png");
    }
}
