/*
 * Renders the school list, the map and one detail page in two themes and saves each as a PNG.
 * Language, region and directory file are fixed first, so the pictures do not vary with the
 * machine's own settings. Little is asserted beyond loading and saving, as judging the pictures is
 * left to the eye.
 */
#include <QApplication>
#include <QGraphicsOpacityEffect>

#include "SchoolsFixture.h"
#include "app/design/Theme.h"
#include "app/schools/FlightSchoolDetailView.h"
#include "app/schools/FlightSchoolsView.h"

using namespace schoolstest;

// Pictures of the directory for a person to look at: list, map and a detail
// page in a light and a dark theme, from the built-in sample directory.
namespace {
const PalomirThemeColors& themeById(const std::string& id) {
    for (const auto& t : PalomirThemeColors::all())
        if (t.tokens.id == id) return t;
    // An unknown id does not fail but gives cirrus, so a mistyped theme shows up only in the
    // picture.
    return PalomirThemeColors::cirrus();
}
}  // namespace

TEST(SchoolShots, ListMapAndDetail) {
    SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); });
    SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::string>("DE"));
    FlightSchoolStore::setFileForTesting(FlightSchoolStore::builtInFile());
    FlightSchoolStore::shared().resetForTesting();
    for (const char* theme : {"cirrus", "nocturne"}) {
        // The callbacks do nothing, and the fake source keeps the view away from the real location
        // service.
        FlightSchoolsView v([] {}, [](const FlightSchool&) {}, std::make_unique<FakeSource>());
        setPalomirTheme(&v, themeById(theme));
        v.resize(1028, 840);
        v.show();
        ASSERT_TRUE(apptest::waitFor([&] { return !v.loadingPaneShown(); }));
        // Lets pending layout and paint work finish before the picture is taken.
        QApplication::processEvents();
        shoot(&v, QString("schools-list-%1").arg(theme));
        v.toggleMap();
        // The result is not checked: if the fade lasts longer than this, the picture is taken
        // anyway.
        apptest::waitFor([&] { return v.findChild<QGraphicsOpacityEffect*>() == nullptr; }, 2000);  // fade done
        shoot(&v, QString("schools-map-%1").arg(theme));

        // Points into the store's own list, so the store must not be reset while it is in use.
        const FlightSchool* s = nullptr;
        for (const auto& x : FlightSchoolStore::shared().db().schools)
            if (x.hasCoordinates()) {
                s = &x;
                break;
            }
        ASSERT_NE(s, nullptr);
        FlightSchoolDetailView d(*s, [] {}, nullptr, FlightSchoolStore::shared().db().sample);
        setPalomirTheme(&d, themeById(theme));
        d.resize(1028, 840);
        d.show();
        QApplication::processEvents();
        shoot(&d, QString("schools-detail-%1").arg(theme));
    }
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
    SchoolsEnvironment::setDeviceRegionForTesting(std::nullopt);
}
