/*
 * Drives the flight school directory screen as a student would: typing, clicking chips, asking for
 * nearby schools, opening the map, paging and scrolling. Each test puts a small directory file in
 * place, then opens a screen on it with a fake location source, so results, distances and pins can
 * be worked out by hand. Loading is asynchronous and goes through one shared store, hence the
 * waits before anything is read. Region and language are global overrides, set before a screen is
 * built because they decide chip order and texts.
 */
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <cmath>

#include "SchoolsFixture.h"
#include "app/schools/FlightSchoolCard.h"
#include "app/schools/FlightSchoolsView.h"
#include "app/schools/SchoolMapView.h"
#include "app/schools/SchoolWidgets.h"
#include "app/design/QVWrapText.h"
#include "tests/app/FocusWalk.h"

using namespace schoolstest;

namespace {

// Six schools: four with positions (three in DE, one in AT), two without.
std::string smallDirectory() {
    // Only e has contact details, a phone number. It has no position, which the map test relies on
    // when it needs results that cannot be placed.
    return directoryJson({
        schoolJson("a", "Alpha Flugschule", "Egelsbach", "DE", "ATO", 49.96, 8.64),
        schoolJson("b", "Bravo Fliegerclub", "Speyer", "DE", "DTO", 49.30, 8.45),
        schoolJson("c", "Charlie Aero", "Bremen", "DE", "ATO", 53.05, 8.79),
        schoolJson("d", "Delta Club", "Mainz", "DE", "DTO"),
        schoolJson("e", "Echo Wings", "Zell", "AT", "DTO", {}, {}, R"(,"p":"0 12")"),
        schoolJson("f", "Foxtrot Flight", "Graz", "AT", "ATO", 46.99, 15.44),
    });
}

// An open directory screen with its fake location source and a record of the schools it was asked
// to open. The callback holds a pointer to this object, so a Screen has to stay where it was
// built.
struct Screen {
    FakeSource* source;
    std::unique_ptr<FlightSchoolsView> view;
    std::vector<std::string> opened;
    explicit Screen(Status status = Status::authorizedWhenInUse) {
        auto s = std::make_unique<FakeSource>();
        // The status is set before the view takes the source over, so the screen sees it from the
        // start.
        s->status = status;
        // The view owns the source from here on; this plain pointer is only good while the view
        // lives.
        source = s.get();
        view = std::make_unique<FlightSchoolsView>([] {}, [this](const FlightSchool& f) { opened.push_back(f.id); },
                                                   std::move(s));
        view->resize(1000, 800);
        view->show();
        // Returns only once the load is over, so tests can read results straight away. EXPECT is
        // used because an ASSERT cannot return from a constructor.
        EXPECT_TRUE(apptest::waitFor([&] { return !view->loadingPaneShown(); }));
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (auto* s : view->results()) out.push_back(s->id);
        return out;
    }
    void click(const std::string& chip) {
        // On a missing chip this leaves only click(), after recording the failure; the calling
        // test goes on.
        ASSERT_NE(view->chip(chip), nullptr) << chip;
        view->chip(chip)->click();
    }
};

}  // namespace

class DirectoryView : public ::testing::Test {
protected:
    void SetUp() override {
        SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); });
        // The override is an optional inside an optional: an outer value means "use this region",
        // and the inner one may itself be empty for a device without a region.
        SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::string>("DE"));
    }
    void TearDown() override { SchoolsEnvironment::setDeviceRegionForTesting(std::nullopt); }
    // As a member it exists before SetUp runs, so the file is in place before any screen loads.
    DirectoryFile file{smallDirectory()};
};

TEST_F(DirectoryView, ShowsEverySchoolOnceLoadedWithCountsAndSource) {
    Screen s;
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(s.view->hitsText(), "6 results");
    EXPECT_EQ(s.view->shownCards(), 6);
    // The number is not counted from the records, only one of which has contact details, so it
    // must come from the file's own total.
    EXPECT_EQ(s.view->chip("contact")->label(), "Only show schools with contact details (42)");
    // The device's region first, then the file order.
    EXPECT_EQ(s.view->countryChipCodes(), (std::vector<std::string>{"", "DE", "AT", "CH"}));
    EXPECT_EQ(s.view->chip("country.DE")->detail(), QString("3"));
}

// The footer names where the data comes from: a made-up set never claims the
// authorities' registers, and says so in the student's language.
TEST(DirectorySource, FooterSaysWhatTheDataIs) {
    SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::string>("DE"));
    struct Case {
        bool sample;
        std::string lang;
        std::string starts;
    };
    for (const auto& c : {Case{true, "EN", "Built-in sample: these schools are made up"},
                          Case{true, "DE", "Eingebautes Beispiel: Diese Schulen sind erfunden"},
                          Case{false, "EN", "Sources: registers of the national aviation authorities"}}) {
        // The lambda refers to the loop's case and must not outlive it, so a plain English source
        // is put back at the end.
        SchoolsEnvironment::setLanguageSource([&] { return c.lang; });
        std::string json = directoryJson({schoolJson("a", "Alpha", "Town", "DE", "")});
        // Replacing zero characters is an insertion: the sample flag goes in just before an
        // existing key, which keeps the JSON valid.
        if (c.sample) json.replace(json.find(R"("withContact")"), 0, R"("sample":true,)");
        DirectoryFile file(json);
        Screen s;
        const auto* note = s.view->findChild<QVWrapText*>("sourceNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().startsWith(QString::fromStdString(c.starts))) << note->text().toStdString();
        // Whichever source is named, the sentence closes with the date of the data.
        EXPECT_TRUE(note->text().endsWith("2026-11-30.")) << note->text().toStdString();
    }
    SchoolsEnvironment::setDeviceRegionForTesting(std::nullopt);
    SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); });
}

TEST_F(DirectoryView, CountryRowKeepsFileOrderForAnUnlistedRegion) {
    SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::string>("FR"));
    Screen s;
    EXPECT_EQ(s.view->countryChipCodes(), (std::vector<std::string>{"", "AT", "CH", "DE"}));
    // The inner optional is empty here: the device reports no region at all, as opposed to one the
    // file does not list. Both leave the order as it was.
    SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::string>(std::nullopt));
    Screen t;
    EXPECT_EQ(t.view->countryChipCodes(), (std::vector<std::string>{"", "AT", "CH", "DE"}));
}

TEST_F(DirectoryView, TypingIsDebouncedAndBlanksDoNothing) {
    Screen s;
    // Counted from here, because opening the screen may already have computed results.
    const int before = s.view->recomputeCount();
    QTest::keyClicks(s.view->searchField(), "alp");
    EXPECT_EQ(s.view->recomputeCount(), before);  // nothing until the pause
    ASSERT_TRUE(apptest::waitFor([&] { return s.view->recomputeCount() > before; }));
    // Waits past a further pause: three letters typed quickly must lead to one recompute, not to a
    // late second one.
    QTest::qWait(250);
    EXPECT_EQ(s.view->recomputeCount(), before + 1);
    EXPECT_EQ(s.view->debouncedQuery(), "alp");
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(s.view->hitsText(), "1 result");

    // A trailing blank trims to the same text: no recompute.
    QTest::keyClick(s.view->searchField(), Qt::Key_Space);
    QTest::qWait(250);
    EXPECT_EQ(s.view->recomputeCount(), before + 1);

    // Emptying the field applies at once.
    s.view->searchField()->clear();
    EXPECT_EQ(s.view->recomputeCount(), before + 2);
    EXPECT_EQ(s.ids().size(), 6u);

    // Blanks only: nothing to search.
    QTest::keyClicks(s.view->searchField(), "  ");
    QTest::qWait(250);
    EXPECT_EQ(s.view->recomputeCount(), before + 2);
    EXPECT_EQ(s.view->debouncedQuery(), "");
}

TEST_F(DirectoryView, ClearButtonEmptiesAtOnce) {
    Screen s;
    // isHidden looks at the button's own state, whatever its parents are doing.
    EXPECT_TRUE(s.view->clearButton()->isHidden());
    // The blanks are trimmed off, and the word matches the town of e, not its name: the search
    // covers places as well.
    QTest::keyClicks(s.view->searchField(), " zell ");
    ASSERT_TRUE(apptest::waitFor([&] { return s.view->debouncedQuery() == "zell"; }));
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"e"}));
    EXPECT_FALSE(s.view->clearButton()->isHidden());
    s.view->clearButton()->click();
    EXPECT_EQ(s.view->searchField()->text(), "");
    EXPECT_EQ(s.ids().size(), 6u);
    EXPECT_TRUE(s.view->clearButton()->isHidden());
}

TEST_F(DirectoryView, ChipsToggleBackToAll) {
    Screen s;
    s.click("country.AT");
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"e", "f"}));
    EXPECT_TRUE(s.view->chip("country.AT")->selected());
    // Clicking the selected chip a second time drops the filter and selects the chip for all,
    // whose code is empty.
    s.click("country.AT");
    EXPECT_TRUE(s.view->chip("country.")->selected());
    EXPECT_EQ(s.ids().size(), 6u);
    s.click("ATO");
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "c", "f"}));
    s.click("ATO");
    EXPECT_TRUE(s.view->chip("kind.")->selected());
    s.click("contact");
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"e"}));
    // The label keeps the file's total even though the filter leaves a single result here.
    EXPECT_EQ(s.view->chip("contact")->label(), "Only show schools with contact details (42)");
    s.click("contact");
    s.click("country.CH");  // listed but without schools
    EXPECT_EQ(s.view->hitsText(), "0 results");
}

TEST_F(DirectoryView, NearMeWaitsForTheFixThenSortsByDistance) {
    Screen s;
    s.click("nearMe");
    EXPECT_TRUE(s.view->nearMe());
    EXPECT_EQ(s.view->chip("nearMe")->iconName(), std::string("location.circle"));
    EXPECT_EQ(s.view->noteSymbol(), std::string("location"));
    // Until a position arrives, the list keeps its file order and only the icon and the note show
    // that one is awaited.
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // A fix in Graz: Graz first, those without a position last by name.
    s.source->deliver({{47.0, 15.4}});
    EXPECT_EQ(s.view->noteSymbol(), std::nullopt);
    // From Graz, Speyer (b) is slightly nearer than Egelsbach (a), and Bremen (c) is farthest.
    // Schools d and e have no position and follow by name.
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"f", "b", "a", "c", "d", "e"}));
    EXPECT_EQ(s.view->chip("nearMe")->iconName(), std::string("location"));
    // A second fix that differs only in longitude re-sorts too.
    s.source->deliver({{47.0, 8.0}});
    EXPECT_EQ(s.ids().front(), "b");
    s.click("nearMe");
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

// Without a location service the hint that a position is asked for once
// gives way to saying that none is available; asking again shows it again.
TEST_F(DirectoryView, NearMeWithoutALocationSaysNoneIsAvailable) {
    Screen s;
    s.click("nearMe");
    EXPECT_EQ(s.view->noteText(), schoolsText("schools.locationHint"));
    // The note has to change without another click, and the list stays complete and unsorted.
    s.source->fail("no location service");
    EXPECT_EQ(s.view->noteSymbol(), std::string("location.slash"));
    EXPECT_EQ(s.view->noteText(), schoolsText("schools.locationUnavailable"));
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // The first click switches near me off and the second on again, which counts as a new request
    // and brings the hint back.
    s.click("nearMe");
    s.click("nearMe");
    EXPECT_EQ(s.view->noteText(), schoolsText("schools.locationHint"));
}

TEST_F(DirectoryView, NearMeWithAccessRefusedWorksWithoutDistances) {
    Screen s(Status::denied);
    // A refusal does not undo the choice: the chip stays selected, a note explains the state and
    // the order does not change.
    s.click("nearMe");
    EXPECT_TRUE(s.view->chip("nearMe")->selected());
    EXPECT_EQ(s.view->noteSymbol(), std::string("location.slash"));
    EXPECT_EQ(s.ids(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

// The drawn region holds the asked one around the same centre.
::testing::AssertionResult covers(const MapRegion& drawn, const MapRegion& asked) {
    // The longitude of the centre must match almost exactly, while its latitude may be off by a
    // twentieth of the asked span, 0.125 degrees for a span of 2.5. The drawn spans may be larger
    // than asked, never smaller.
    if (std::abs(drawn.centerLon - asked.centerLon) > 1e-6 || std::abs(drawn.centerLat - asked.centerLat) > 0.05 * asked.latDelta ||
        drawn.latDelta < asked.latDelta - 1e-6 || drawn.lonDelta < asked.lonDelta - 1e-6)
        return ::testing::AssertionFailure() << "drawn " << drawn.centerLat << "," << drawn.centerLon << " span "
                                             << drawn.latDelta << "x" << drawn.lonDelta << " misses " << asked.centerLat
                                             << "," << asked.centerLon << " span " << asked.latDelta << "x"
                                             << asked.lonDelta;
    return ::testing::AssertionSuccess();
}

TEST_F(DirectoryView, MapFocusesAndPinsOpenSchools) {
    Screen s;
    s.view->toggleMap();
    ASSERT_TRUE(s.view->showMap());
    // Lets the layout give the map its size, which decides how much region is drawn.
    QApplication::processEvents();
    // Bounding box of the four positioned schools, widened by 1.3; the map
    // draws at least that and the screen keeps what it drew.
    const MapRegion r = s.view->visibleRegion();
    EXPECT_EQ(r, s.view->map()->visibleRegion());
    // In numbers: centre 50.02, 11.945, and spans of 6.06 times 1.3 = 7.878 and 6.99 times 1.3 =
    // 9.087 degrees.
    EXPECT_TRUE(covers(r, {(46.99 + 53.05) / 2, (8.45 + 15.44) / 2, (53.05 - 46.99) * 1.3, (15.44 - 8.45) * 1.3}));
    EXPECT_EQ(s.view->map()->pins().size(), 4u);
    // A kind change keeps the camera; a country change refocuses.
    s.click("DTO");
    EXPECT_EQ(s.view->visibleRegion(), r);
    // Three schools are DTO, but only b has a position, so one pin is left.
    EXPECT_EQ(s.view->map()->pins().size(), 1u);
    s.click("kind.");
    s.click("country.AT");
    // The only placed school in AT is f, so its bounding box has no size; the span falls back to
    // 0.2 degrees each way.
    EXPECT_TRUE(covers(s.view->visibleRegion(), {46.99, 15.44, 0.2, 0.2}));
    const MapRegion graz = s.view->visibleRegion();
    // Clicking a dot opens its school.
    QApplication::processEvents();
    // Asks the map where it draws the school, so the click hits the dot at whatever scale is in
    // use.
    const QPointF at = s.view->map()->toWidget(46.99, 15.44);
    QTest::mouseClick(s.view->map(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(s.opened, (std::vector<std::string>{"f"}));
    // Results without positions: the default region (the contact filter
    // alone keeps the camera, the country change then moves it).
    s.click("contact");
    EXPECT_EQ(s.view->visibleRegion(), graz);
    // This second click takes the country filter off. The contact filter still leaves only e,
    // which has no position, so there is nothing to focus on.
    s.click("country.AT");
    EXPECT_TRUE(covers(s.view->visibleRegion(), MapRegion::defaultRegion()));
    s.view->toggleMap();
    EXPECT_FALSE(s.view->showMap());
}

// Near me asks for 2.5 by 2.5 degrees; a wide map draws far more sideways,
// and every school in what it draws gets a dot, not only those in the ask.
TEST(DirectoryMap, NearMePinsEverySchoolInTheDrawnMap) {
    SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); });
    DirectoryFile file(directoryJson({
        schoolJson("here", "Here", "T", "DE", "", 50.0, 10.0),
        schoolJson("east", "East", "T", "DE", "", 50.0, 11.6),  // outside the ask, inside the drawn map
        schoolJson("west", "West", "T", "DE", "", 50.0, 8.2),
        schoolJson("north", "North", "T", "DE", "", 53.0, 10.0),  // above the drawn map
    }));
    Screen s;
    s.view->resize(1600, 700);
    s.click("nearMe");
    // The fix arrives while the list is still showing, so the map has to pick up the near me
    // region when it is opened.
    s.source->deliver({{50.0, 10.0}});
    s.view->toggleMap();
    QApplication::processEvents();
    const MapRegion drawn = s.view->map()->visibleRegion();
    ASSERT_TRUE(covers(drawn, {50.0, 10.0, 2.5, 2.5}));
    // More than 3.7 degrees across means over 1.85 to each side, enough to hold both the east and
    // the west school.
    ASSERT_GT(drawn.lonDelta, 2 * 1.6 + 0.5);  // the map is wide, as intended
    std::vector<std::string> pinned;
    for (const auto* p : s.view->map()->pins()) pinned.push_back(p->id);
    EXPECT_EQ(pinned, (std::vector<std::string>{"here", "east", "west"}));
}

TEST_F(DirectoryView, CardClickOpensTheSchool) {
    Screen s;
    auto cards = s.view->findChildren<FlightSchoolCardButton*>();
    ASSERT_FALSE(cards.empty());
    // Looks the card up by school id, so the test does not depend on its place in the list.
    auto it = std::find_if(cards.begin(), cards.end(), [](auto* b) { return b->schoolId() == "c"; });
    ASSERT_NE(it, cards.end());
    (*it)->click();
    EXPECT_EQ(s.opened, (std::vector<std::string>{"c"}));
}

TEST_F(DirectoryView, SecondScreenOpenedDuringTheLoadShowsTheResults) {
    // The store is shared and may still hold a finished load; without the reset there would be no
    // running load for the second screen to meet.
    FlightSchoolStore::shared().resetForTesting();
    auto first = std::make_unique<FlightSchoolsView>([] {}, [](const FlightSchool&) {}, std::make_unique<FakeSource>());
    first->show();  // starts the load
    auto second = std::make_unique<FlightSchoolsView>([] {}, [](const FlightSchool&) {}, std::make_unique<FakeSource>());
    second->show();  // returns at once: a load is running
    EXPECT_TRUE(second->loadingPaneShown());
    ASSERT_TRUE(apptest::waitFor([&] { return FlightSchoolStore::shared().isLoaded(); }));
    // Gives the second screen the chance to handle the end of a load it did not start itself.
    QApplication::processEvents();
    EXPECT_EQ(second->results().size(), 6u);
    EXPECT_EQ(second->hitsText(), "6 results");
    EXPECT_FALSE(second->loadingPaneShown());
}

TEST_F(DirectoryView, LoadFailureShowsTheWarningAndNoFilters) {
    // Takes the place of the fixture's file for the rest of this test.
    DirectoryFile broken("{ not json");
    auto v = std::make_unique<FlightSchoolsView>([] {}, [](const FlightSchool&) {}, std::make_unique<FakeSource>());
    v->show();
    ASSERT_TRUE(apptest::waitFor([&] { return FlightSchoolStore::shared().didFail(); }));
    QApplication::processEvents();
    // The pane stays up after the failure because it carries the warning; the search field must
    // not appear beside it.
    EXPECT_TRUE(v->loadingPaneShown());
    EXPECT_FALSE(v->searchField()->isVisible());
}

class DirectoryPaging : public ::testing::Test {
protected:
    void SetUp() override { SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); }); }
};

TEST_F(DirectoryPaging, ThirtyThenSixtyMore) {
    // 31 leaves a single school after the first page, and 200 needs several steps with a shorter
    // last one.
    for (int n : {31, 200}) {
        std::vector<std::string> schools;
        for (int i = 0; i < n; ++i) {
            char id[16];
            // Zero-padded numbers keep text order and number order the same.
            std::snprintf(id, sizeof id, "%03d", i);
            schools.push_back(schoolJson(id, std::string("School ") + id, "Town", "DE", "ATO"));
        }
        DirectoryFile file(directoryJson(schools));
        Screen s;
        EXPECT_EQ(s.view->shownCards(), 30);
        // The row around the button is what gets hidden, so the parent is asked and not the
        // button.
        ASSERT_FALSE(s.view->moreButton()->parentWidget()->isHidden());
        if (n == 31) {
            EXPECT_EQ(s.view->moreButton()->label(), "Show 1 more");
            s.view->moreButton()->click();
            EXPECT_EQ(s.view->shownCards(), 31);
            EXPECT_TRUE(s.view->moreButton()->parentWidget()->isHidden());
            continue;
        }
        // 170 schools are left, but one step adds 60 at most; the label names what the next click
        // will really add.
        EXPECT_EQ(s.view->moreButton()->label(), "Show 60 more");
        s.view->moreButton()->click();
        EXPECT_EQ(s.view->shownCards(), 90);
        s.view->showMoreResults();
        EXPECT_EQ(s.view->shownCards(), 150);
        // 200 - 150 = 50 are left, fewer than a full step, so the label shrinks with them.
        EXPECT_EQ(s.view->moreButton()->label(), "Show 50 more");
        s.view->showMoreResults();
        EXPECT_EQ(s.view->shownCards(), 200);
        EXPECT_TRUE(s.view->moreButton()->parentWidget()->isHidden());
        // Any new filter starts over at 30.
        s.click("DTO");
        s.click("kind.");
        EXPECT_EQ(s.view->shownCards(), 30);
        // Coming back to the screen does too.
        s.view->showMoreResults();
        s.view->hide();
        s.view->show();
        EXPECT_EQ(s.view->shownCards(), 30);
    }
}

// Tab reaches the directory's controls in reading order, each with a ring.
TEST_F(DirectoryView, TabWalksEveryControlInOrderWithARing) {
    Screen s;
    apptest::expectTabWalk(s.view.get(), 8, "flight schools");
}

// Twenty-two countries do not fit: the plain wheel moves the row sideways and
// arrows show that more lies before or after.
TEST_F(DirectoryView, CountryRowScrollsWithThePlainWheelAndShowsWhatLiesBeyond) {
    const char* codes[] = {"AT", "BE", "CH", "CZ", "DE", "DK", "ES", "FI", "FR", "GB", "HR",
                           "HU", "IE", "IT", "LU", "NL", "NO", "PL", "PT", "SE", "SI", "SK"};
    std::vector<std::string> schools;
    std::string countries = "[";
    for (const char* c : codes) {
        schools.push_back(schoolJson(std::string("s-") + c, std::string("School ") + c, "Town", c, "ATO"));
        // A comma goes in front of each entry but the first: at that point the string holds only
        // the opening bracket.
        countries += std::string(countries.size() > 1 ? "," : "") + R"({"code":")" + c + R"(","n":1})";
    }
    DirectoryFile many{directoryJson(schools, countries + "]")};
    Screen s;
    s.view->resize(1024, 700);
    auto* row = s.view->findChild<ChipRow*>("countryRow");
    ASSERT_NE(row, nullptr);
    // The row can only scroll once it has been laid out narrower than its chips, so the test waits
    // for a scroll range.
    ASSERT_TRUE(apptest::waitFor([&] { return row->horizontalScrollBar()->maximum() > 0; }));
    QScrollBar* bar = row->horizontalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(row->beforeArrow()->isVisible());
    EXPECT_TRUE(row->afterArrow()->isVisible());
    shoot(s.view.get(), "schools-country-row-start");

    const QPoint at = row->viewport()->rect().center();
    auto wheel = [&](int dy) {
        // Only the vertical angle is set, in eighths of a degree: 120 is one notch of an ordinary
        // wheel, and no sideways movement is sent.
        QWheelEvent e(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->viewport(), &e);
        QCoreApplication::processEvents();
    };
    wheel(-120);  // away from the student: on along the row
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(row->beforeArrow()->isVisible());
    while (bar->value() < bar->maximum()) {
        const int was = bar->value();
        wheel(-120);
        // Each notch has to make progress; otherwise this loop would never end.
        ASSERT_GT(bar->value(), was);
    }
    EXPECT_FALSE(row->afterArrow()->isVisible());
    EXPECT_TRUE(row->beforeArrow()->isVisible());
    shoot(s.view.get(), "schools-country-row-end");
    wheel(120);
    EXPECT_LT(bar->value(), bar->maximum());
    // The arrow goes back a good part of the row at a click.
    row->beforeArrow()->click();
    row->beforeArrow()->click();
    row->beforeArrow()->click();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(row->beforeArrow()->isVisible());
}
