/*
 * Covers the map from its data to its input: decoding the outlines, projecting coordinates and
 * back, moving the camera, and opening pins. The widget tests set a region first, then compare
 * what the map draws or reports with it. Callbacks collect into local variables, so both the
 * number and the order of reports can be checked. The keyboard test needs a real active window,
 * because focus and the Tab chain depend on it.
 */
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "SchoolsFixture.h"
#include "app/schools/MapOutlines.h"
#include "app/schools/SchoolMapView.h"

using namespace schoolstest;

TEST(SchoolMap, OutlinesLoadAndBrokenFilesAreRefused) {
    EXPECT_FALSE(MapOutlines::shared().empty());
    EXPECT_GT(MapOutlines::shared().land().size(), 100u);
    QFile f(MapOutlines::builtInFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    // In turn: an empty file, a header with nothing after it, a wrong header of the same eight
    // bytes before good data, a file cut in half, and one byte too many at the end.
    for (const QByteArray& bad : {QByteArray(), QByteArray("BRVMAP1\n"), QByteArray("NOTAMAP!") + good.mid(8),
                                  good.left(good.size() / 2), good + QByteArray("x")})
        EXPECT_THROW(MapOutlines::decode(bad), MapOutlines::Error);
}

TEST(SchoolMap, ProjectionRoundTrips) {
    for (double lat : {-80.0, -33.9, 0.0, 47.5, 70.0}) {
        // Longitude goes into x and latitude into y, and each inverse takes just its own axis.
        const QPointF w = MapOutlines::project(lat, 8.5);
        EXPECT_NEAR(MapOutlines::latitudeOf(w.y()), lat, 1e-9);
        EXPECT_NEAR(MapOutlines::longitudeOf(w.x()), 8.5, 1e-9);
    }
}

TEST(SchoolMap, DragAndWheelMoveTheCameraAndReportAtTheEnd) {
    SchoolMapView map;
    map.resize(800, 500);
    map.show();
    std::vector<MapRegion> reported;
    map.onRegionChanged = [&](const MapRegion& r) { reported.push_back(r); };
    map.setRegion({50, 10, 10, 10});
    const MapRegion start = map.visibleRegion();
    EXPECT_NEAR(start.centerLat, 50, 0.01);
    EXPECT_NEAR(start.centerLon, 10, 1e-6);
    // The small allowance is for rounding. At 800 by 500 the height limits the zoom, which leaves
    // room to spare at the sides.
    EXPECT_GE(start.latDelta, 10 - 1e-6);  // the whole region fits
    EXPECT_GT(start.lonDelta, 10 + 1);      // and the wide widget shows more sideways
    // The region drawn, not the one asked for, is reported at once.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), start);
    // Drops the reports from setRegion, so that the counts below belong to the drag and the wheel
    // alone.
    reported.clear();
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(400, 250));
    for (int x = 390; x >= 300; x -= 10) QTest::mouseMove(&map, QPoint(x, 250));
    EXPECT_TRUE(reported.empty());  // nothing while the drag runs
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(300, 250));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_GT(reported[0].centerLon, start.centerLon);  // dragged left: the map looks further east

    // An angle of 240 is two notches of an ordinary mouse wheel, turned away from the user.
    QWheelEvent wheel(QPointF(400, 250), map.mapToGlobal(QPointF(400, 250)), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    // The wheel has no release to mark its end, so its report may come later and is waited for.
    ASSERT_TRUE(apptest::waitFor([&] { return reported.size() == 2; }));
    EXPECT_LT(reported[1].lonDelta, reported[0].lonDelta);  // zoomed in
}

TEST(SchoolMap, StillMapTakesNoInput) {
    // Declared before the map so that it outlives it: the map keeps the pointer, and pinAt hands
    // the same address back.
    FlightSchool s;
    s.id = "x";
    s.lat = 47.5;
    s.lon = 8.5;
    SchoolMapView map;
    map.resize(400, 170);
    map.setInteractive(false);
    map.setRegion({47.5, 8.5, 0.08, 0.08});
    map.setPins({&s});
    bool opened = false;
    map.onOpen = [&](const FlightSchool&) { opened = true; };
    map.show();
    EXPECT_TRUE(map.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The widget is 400 by 170 and centred on the school, so the pin is at (200, 85). The lookup
    // still works with input switched off.
    EXPECT_EQ(map.pinAt(QPointF(200, 85)), &s);  // the dot sits in the middle
    EXPECT_EQ(map.pinAt(QPointF(10, 10)), nullptr);
    EXPECT_FALSE(opened);
}

// Each dot on screen is a button named after its school: Tab reaches it and
// Return or Space opens it; a dot panned off the map is out of the Tab chain.
TEST(SchoolMap, PinsAreNamedAndReachableByKeyboard) {
    FlightSchool a, b;
    a.id = "a";
    // The ampersand matters: in a button's text Qt reads it as the mark of a shortcut, but the
    // accessible name has to show it unchanged.
    a.name = "Alpha & Co";
    a.lat = 47.5;
    a.lon = 8.5;
    b.id = "b";
    b.name = "Bravo";
    b.lat = 47.52;
    b.lon = 8.55;
    // Owns the line edit and the map, and comes after the schools so that the map is gone before
    // they are.
    QWidget window;
    // Gives Tab a place to start from, ahead of the map.
    auto* before = new QLineEdit(&window);
    auto* map = new SchoolMapView(&window);
    map->setGeometry(0, 40, 600, 400);
    window.resize(600, 440);
    map->setRegion({47.5, 8.5, 0.2, 0.2});
    map->setPins({&a, &b});
    std::vector<std::string> opened;
    map->onOpen = [&](const FlightSchool& s) { opened.push_back(s.id); };
    window.show();
    window.activateWindow();
    // Without an active window no widget gets the keyboard focus, and the checks below would fail
    // for that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const auto buttons = map->pinButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(buttons[0])->text(QAccessible::Name), "Alpha & Co");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(buttons[1])->text(QAccessible::Name), "Bravo");
    const QPoint centre = buttons[1]->geometry().center();
    // Button geometry is in whole pixels, so its centre may miss the projected point by a little.
    EXPECT_LE((QPointF(centre) - map->toWidget(47.52, 8.55)).manhattanLength(), 2.0);

    before->setFocus();
    ASSERT_TRUE(apptest::waitFor([&] { return before->hasFocus(); }));
    QTest::keyClick(before, Qt::Key_Tab);
    // Tab follows the order given to setPins, here a before b.
    ASSERT_TRUE(buttons[0]->hasFocus());
    QTest::keyClick(buttons[0], Qt::Key_Return);
    QTest::keyClick(buttons[0], Qt::Key_Tab);
    ASSERT_TRUE(buttons[1]->hasFocus());
    QTest::keyClick(buttons[1], Qt::Key_Space);
    EXPECT_EQ(opened, (std::vector<std::string>{"a", "b"}));

    // The map is 600 wide, so 2000 pixels take both pins well past its left edge.
    map->panBy(QPointF(-2000, 0));  // both far off to the left now
    EXPECT_FALSE(buttons[0]->isVisible());
    EXPECT_FALSE(buttons[1]->isVisible());
    // From here on the buttons are asked for anew, as the earlier list belongs to the earlier
    // pins.
    map->setPins({&b});
    EXPECT_EQ(map->pinButtons().size(), 1u);
}
