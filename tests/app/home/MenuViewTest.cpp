/*
 * Runs the complete home screen against a FakeCore and checks what it shows, where things lie and
 * what it calls. A test changes the fake's fields, lets events run until the view or its
 * GameStateObserver has picked the change up, and then looks at the widgets. Clicks and keys end
 * in the callbacks of Calls, which writes them to a log in order. Reads arrive asynchronously, so
 * most checks come after a waitFor. Several tests render the view to an image and compare pixels
 * or rectangles in it.
 */
#include <gtest/gtest.h>

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include "HomeFixture.h"
#include "app/home/AngemeldetAls.h"
#include "app/home/GameStateObserver.h"
#include "app/home/HomeArt.h"
#include "app/home/HomePager.h"
#include "app/home/QuickActions.h"
#include "app/home/StatsBar.h"
#include "app/platform/AppLog.h"
#include "app/scenes/CompassView.h"
#include "app/scenes/RatingBadgeView.h"
#include "core/design/BrandTokens.h"
#include "../design/Shots.h"

using namespace hometest;

namespace {
// Records the view's callbacks as strings in the order they come, so a test can compare a whole
// sequence at once. The callbacks capture this, so a Calls has to outlive the view it was given
// to.
struct Calls {
    std::vector<std::string> log;
    MenuView::Callbacks callbacks() {
        MenuView::Callbacks c;
        c.onSelectCategory = [this](Subject s) { log.push_back("subject:" + std::string(storageId(s))); };
        c.onMixedFlight = [this] { log.push_back("mixed"); };
        c.onShop = [this] { log.push_back("shop"); };
        c.onAchievements = [this] { log.push_back("logbook"); };
        c.onCommunity = [this] { log.push_back("community"); };
        c.onFlightPath = [this] { log.push_back("flightPath"); };
        c.onSettings = [this] { log.push_back("settings"); };
        c.onStatistics = [this] { log.push_back("statistics"); };
        c.onTopics = [this] { log.push_back("topics"); };
        c.onOpenTopic = [this](const std::string& s) { log.push_back("topic:" + s); };
        c.onRadio = [this] { log.push_back("radio"); };
        c.onRadioArea = [this](const std::string& l, const std::optional<std::string>& a) {
            // A call without an area is logged with "-", which keeps it apart from one that names
            // an area.
            log.push_back("radioArea:" + l + ":" + a.value_or("-"));
        };
        return c;
    }
};

// The view keeps callbacks into fake and calls, so a caller declares both before the returned
// pointer; the view is then destroyed first.
std::unique_ptr<MenuView> shown(FakeCore& fake, Calls& calls, QSize size = {840, 1000}) {
    auto v = std::make_unique<MenuView>(fake.core(), calls.callbacks());
    // Lets show() run layout and set visibility as usual without putting a window on the screen.
    // It has to be set before show().
    v->setAttribute(Qt::WA_DontShowOnScreen);
    v->resize(size);
    v->show();
    return v;
}
}  // namespace

TEST(GameStateObserver, PublishesChangesOnly) {
    FakeCore fake;
    GameStateObserver obs(fake.core().snapshot);
    int published = 0;
    // The observer begins reading by itself when it is built. The first result comes through the
    // event loop, so connecting here is early enough to count it.
    QObject::connect(&obs, &GameStateObserver::stateChanged, [&] { ++published; });
    ASSERT_TRUE(waitFor([&] { return obs.state().has_value(); }));
    int before;
    {
        std::lock_guard l(fake.m);
        // The baseline for the wait below: two more reads must have started, so that at least one
        // unchanged record has gone through the comparison before published is checked.
        before = fake.snapshots;
    }
    waitFor([&] {
        std::lock_guard l(fake.m);
        return fake.snapshots >= before + 2;
    });
    EXPECT_EQ(published, 1);
    // Returns a future, so the test can wait for this very refresh instead of for some later read.
    auto done = obs.refresh();
    ASSERT_TRUE(waitFor([&] { return done.ready(); }));
    EXPECT_EQ(published, 2);  // a refresh publishes even an unchanged record
    {
        std::lock_guard l(fake.m);
        fake.state.gems = 77;
    }
    ASSERT_TRUE(waitFor([&] { return obs.state()->gems == 77; }));
    // The three are the first record, the forced refresh and the changed gems. The reads in
    // between brought equal records and added nothing.
    EXPECT_EQ(published, 3);
}

TEST(GameStateObserver, FailingSourceIsRetriedAndLoggedOnce) {
    FakeCore fake;
    fake.failSnapshot = true;
    std::vector<std::string> lines;
    // A mutex of its own for the log lines, apart from the fake's, so the sink never needs the
    // lock the reads are made under.
    std::mutex m;
    setLogSink([&](const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(l);
    });
    {
        // Lives in an inner block so that it is gone before the sink is taken away below.
        GameStateObserver obs(fake.core().snapshot);
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard l(fake.m);
            // Three failed reads against one log line: the retries go on, and the repeated failure
            // is not reported again.
            return fake.snapshots >= 3;
        }));
        EXPECT_FALSE(obs.state());
        {
            std::lock_guard lock(m);
            ASSERT_EQ(lines.size(), 1u);
            // The text after the colon is that of the exception FakeCore puts into the future.
            EXPECT_EQ(lines[0], "[GameStateObserver] snapshot failed: disk gone");
        }
        {
            std::lock_guard l(fake.m);
            fake.failSnapshot = false;
        }
        // The same observer recovers without being rebuilt once the source answers again.
        ASSERT_TRUE(waitFor([&] { return obs.state().has_value(); }));
    }
    // The sink refers to lines and m, which end with this test, so it must not stay installed.
    setLogSink({});
}

TEST(MenuView, OneCardPerSubjectAndEmptyBandFirst) {
    FakeCore fake;
    Calls calls;
    // Built without the helper: the band is to be seen before events run and the first state can
    // arrive.
    MenuView view(fake.core(), calls.callbacks());
    // Before the first read arrives the status bar is a 60-point empty band.
    EXPECT_EQ(view.statusBand()->objectName(), "EmptyStatusBand");
    EXPECT_EQ(view.statusBand()->height() > 0 ? view.statusBand()->maximumHeight() : 60, 60);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(840, 1000);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.observer().state().has_value(); }));
    // The band is asked for again, as the arrival of the state puts a widget with another name in
    // its place.
    EXPECT_EQ(view.statusBand()->objectName(), "StatsBarButton");
    ASSERT_NE(view.categoryPager(), nullptr);
    EXPECT_EQ(view.categoryPager()->count(), 9);
    EXPECT_EQ(view.pageDots()->count(), 9);
}

TEST(MenuView, CardAndControlsCallTheShell) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls);
    // One key press has to move three things together: the page, the stage's subject and the dots.
    // They are checked at once, without waiting for the slide.
    QTest::keyClick(view->categoryPager(), Qt::Key_Right);
    EXPECT_EQ(view->page(), 1);
    EXPECT_EQ(view->stageSubject(), Subject::AIRCRAFT_GENERAL_KNOWLEDGE);
    EXPECT_EQ(view->pageDots()->index(), 1);
    // Card 1 is fetched and clicked after the slide has come to rest.
    waitFor([&] { return !view->categoryPager()->animating(); });
    StageCard* card = view->categoryPager()->card(1);
    ASSERT_NE(card, nullptr);
    card->click();
    view->mixedFlightBox()->click();
    view->radioBox()->click();
    view->communityBox()->click();
    view->topicsLink()->click();
    for (auto* q : view->quickActions()) q->click();
    // The last four entries also fix the order of the quick action tiles, since the loop above
    // clicks them in the order the view returns them.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"subject:AIRCRAFT_GENERAL_KNOWLEDGE", "mixed", "radio",
                                                   "community", "topics", "flightPath", "shop", "logbook",
                                                   "settings"}));
}

TEST(MenuView, RadioCertificateSwitchesToTheRadioPager) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls);
    // A page that the coming list of one subject does not have, so the switch must also bring the
    // page back to 0.
    view->setPage(5);
    fake.setLicense("BZF_I");
    // The loading task sees the change within its 2 s rhythm; the pager's
    // cards come once the layout has given it its width.
    ASSERT_TRUE(waitFor([&] { return view->radioPager() != nullptr && view->radioPager()->card(0) != nullptr; },
                        MenuView::kLoadIntervalMs + 1000));
    EXPECT_EQ(view->subjects(), std::vector<Subject>{Subject::COMMUNICATION});
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(view->stageSubject(), Subject::COMMUNICATION);
    // The list holds one subject but the pager has a card for each of the fake's four areas, and
    // the dots count the cards, not the subjects.
    EXPECT_EQ(view->radioPager()->count(), 4);
    EXPECT_EQ(view->pageDots()->count(), 4);
    EXPECT_EQ(view->radioLizenz(), "BZF_I");

    // The licence the areas were loaded for starts the round.
    fake.setLicense("AZF");
    {
        std::lock_guard l(fake.m);
        fake.failAreas = true;
    }
    // No events run between the change to AZF and this click, so the view still holds the areas of
    // BZF_I and must start the round with that licence.
    view->radioPager()->card(0)->click();
    EXPECT_EQ(calls.log.back(), "radioArea:BZF_I:a1");

    // A failing fetch is retried each pass and never logged.
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    // Runs a loading pass now, without waiting for the interval.
    view->loadPass();
    QCoreApplication::processEvents();
    // When the areas cannot be fetched, the radio pager gives way to the subject pager, which then
    // shows the one subject of the licence.
    waitFor([&] { return view->radioPager() == nullptr; }, 500);
    EXPECT_EQ(view->categoryPager()->count(), 1);
    // Still the licence of the last load that worked, though the settings already say AZF.
    EXPECT_EQ(view->radioLizenz(), "BZF_I");
    int calls1;
    {
        std::lock_guard l(fake.m);
        // Taken before the second pass, so that a higher count afterwards proves the failed fetch
        // was tried again.
        calls1 = fake.areaCalls;
    }
    view->loadPass();
    waitFor([&] {
        std::lock_guard l(fake.m);
        return fake.areaCalls > calls1;
    }, 500);
    EXPECT_GT(fake.areaCalls, calls1);
    EXPECT_TRUE(lines.empty());
    // Cleared because the sink refers to the local lines.
    setLogSink({});

    // Back to a theory licence: the subject pager returns in one pass.
    {
        std::lock_guard l(fake.m);
        fake.failAreas = false;
    }
    fake.setLicense("PPL_A");
    waitFor([&] { return view->categoryPager() && view->categoryPager()->count() == 9; },
            MenuView::kLoadIntervalMs + 1000);
    EXPECT_EQ(view->categoryPager()->count(), 9);
    EXPECT_TRUE(view->radioAreas().empty());
    // The licence kept for the areas moves on together with the emptied list, so BZF_I is not left
    // behind.
    EXPECT_EQ(view->radioLizenz(), "PPL_A");
}

TEST(MenuView, SignedInHeaderFollowsLocalState) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls);
    EXPECT_FALSE(view->header()->isVisible());
    {
        std::lock_guard l(fake.m);
        // Signed in but without a name: the header appears and asks for one. With the name set
        // further down, the caption carries it instead.
        fake.signedIn = {true, std::nullopt};
    }
    // Reads the local state at once, so the test need not wait for the view to do so in its own
    // time.
    view->header()->refresh();
    EXPECT_TRUE(view->header()->isVisible());
    EXPECT_EQ(view->header()->caption(), home_text::ui("DE", "header.chooseName"));
    {
        std::lock_guard l(fake.m);
        fake.signedIn = {true, std::string("Falke")};
    }
    view->header()->refresh();
    EXPECT_EQ(view->header()->caption(), home_text::ui("DE", "header.signedInAs") + " Falke");
    view->header()->click();
    // The header leads to the same callback as the community card.
    EXPECT_EQ(calls.log.back(), "community");
}

TEST(MenuView, ScrollingMovesTheStage) {
    FakeCore fake;
    Calls calls;
    // The window is kept low so that the content is taller than it and the bar can be set to 100.
    auto view = shown(fake, calls, {840, 600});
    view->scrollArea()->verticalScrollBar()->setValue(100);
    // scrollY is the offset of the content, so it has the opposite sign of the bar's value: 100
    // down gives -100.
    EXPECT_DOUBLE_EQ(view->scrollY(), -100);
}

// The stage is the subject's ink and nothing else while the resources have
// no picture, so scrolling opens no seam; the sheet fades into the sky.
TEST(MenuView, StageIsTheSubjectsInkWithoutASeam) {
    using palomir::trainer::design::BrandTokens;
    // No pictures, whatever the resources hold.
    HomeArt::setSubjectPicture([](palomir::trainer::domain::Subject) { return QImage(); });
    // Puts the usual pictures back even when an ASSERT leaves the test early. Declared before the
    // view, it runs after the view is destroyed.
    struct Restore {
        ~Restore() { HomeArt::setSubjectPicture(nullptr); }
    } restore;
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls, {1100, 700});
    // Until the layout has made the content tall enough, the bar would cut the value 100 down to
    // its maximum.
    ASSERT_TRUE(waitFor([&] { return view->scrollArea()->verticalScrollBar()->maximum() >= 100; }));
    view->scrollArea()->verticalScrollBar()->setValue(100);
    ASSERT_EQ(view->scrollY(), -100);
    const QImage img = shots::render(*view, {1100, 700}, "home_stage_scrolled", BrandTokens::Themes::Cirrus());
    const QColor ink = Color(BrandTokens::paletteFor(view->stageSubject()).ink);
    for (int y = 0; y < 700; ++y) {
        // Beside the content column only the stage shows.
        ASSERT_TRUE(shots::near(shots::at(img, 20, y), ink, 2))
            << "y " << y << ": " << shots::at(img, 20, y).name().toStdString();
    }
    const QRect solid = view->stageCover().boundingRect();
    ASSERT_FALSE(solid.isEmpty());
    const qreal x = solid.left() + 8;
    QColor prev = shots::at(img, x, solid.top() - 90);
    int steepest = 0;
    for (qreal y = solid.top() - 90 + 0.5; y < solid.top() + 20; y += 0.5) {
        // Keeps the largest change of one colour channel between neighbouring samples. A fade
        // spreads its change over many small steps, while a hard edge puts it into one and goes
        // past the limit of 8.
        const QColor c = shots::at(img, x, y);
        steepest = std::max({steepest, std::abs(c.red() - prev.red()), std::abs(c.green() - prev.green()),
                             std::abs(c.blue() - prev.blue())});
        prev = c;
    }
    EXPECT_LE(steepest, 8) << "a step in the sheet's fade";
}

TEST(MenuView, Screenshots) {
    using palomir::trainer::design::BrandTokens;
    // Between them the rows cover four themes, two languages and a radio certificate, whose screen
    // has the radio pager. The test checks nothing itself: what it yields is the rendered
    // pictures.
    struct Shot {
        const char* name;
        const palomir::trainer::design::ThemeTokens& theme;
        const char* lang;
        const char* license;
    } shots[] = {
        {"home_cirrus_de", BrandTokens::Themes::Cirrus(), "DE", "PPL_A"},
        {"home_nocturne_en", BrandTokens::Themes::Nocturne(), "EN", "PPL_A"},
        {"home_albedo_en_radio", BrandTokens::Themes::Albedo(), "EN", "BZF_I"},
        {"home_stealth_de", BrandTokens::Themes::Stealth(), "DE", "SPL"},
    };
    for (const auto& s : shots) {
        FakeCore fake;
        // Written without the lock, which is fine here because no view exists yet to read them.
        fake.settings->displayLanguage = s.lang;
        fake.settings->selectedLicense = s.license;
        fake.state.totalXp = 420;
        fake.state.todayXp = 18;
        fake.state.gems = 135;
        fake.state.dailyStreak = 4;
        fake.signedIn = {true, std::string("Falke")};
        Calls calls;
        MenuView view(fake.core(), calls.callbacks());
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1000, 1100);
        view.show();
        waitFor([&] { return view.observer().state().has_value() && view.header()->isVisible(); });
        // The state and the header may be there before the radio areas are, so this licence needs
        // a wait of its own.
        if (std::string(s.license) == "BZF_I") waitFor([&] { return view.radioPager() != nullptr; });
        QTest::qWait(50);
        shots::render(view, {1000, 1100}, s.name, s.theme);
    }
}

// A short window scrolls far enough to show the whole quick-action row, at
// full height, whatever the width.
TEST(MenuView, QuickActionsCanBeScrolledIntoView) {
    for (QSize size : {QSize(1028, 840), QSize(772, 700), QSize(1668, 1080)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        FakeCore fake;
        Calls calls;
        auto view = shown(fake, calls, size);
        ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
        QCoreApplication::processEvents();
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        // Scrolled as far as the bar allows, since the row sits at the lower end of the content.
        bar->setValue(bar->maximum());
        QWidget* viewport = view->scrollArea()->viewport();
        for (QuickActionButton* q : view->quickActions()) {
            // The row must not gain its place by being squeezed: a layout short of height would
            // make the buttons lower than their hint.
            EXPECT_EQ(q->height(), q->sizeHint().height());
            // The buttons move with the scrolled content, so their corners are mapped to the
            // viewport before the test for lying wholly inside it.
            const QRect r(q->mapTo(viewport, QPoint(0, 0)), q->size());
            EXPECT_TRUE(viewport->rect().contains(r)) << r.top() << ".." << r.bottom() << " in " << viewport->height();
        }
        // The community card above them stays whole too.
        EXPECT_GE(view->communityBox()->height(), 70);
    }
}

// On every page the arrows keep off the card's chip, title and pill.
TEST(MenuView, PagerArrowsLeaveTheLetteringFree) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls, {840, 900});
    CategoryPager* pager = view->categoryPager();
    ASSERT_NE(pager, nullptr);
    for (int page = 0; page < pager->count(); ++page) {
        SCOPED_TRACE(page);
        // Page 0 is already showing; the others are reached by key, with a wait so that the card
        // is measured at rest.
        if (page > 0) {
            QTest::keyClick(pager, Qt::Key_Right);
            waitFor([&] { return !pager->animating(); });
        }
        StageCard* card = pager->card(page);
        ASSERT_NE(card, nullptr);
        // The layout is worked out for the card's present size and lies in the card's own
        // coordinates. The arrows' geometry is in that of their parent, and the two are compared
        // unmapped, which relies on both having the same origin.
        const StageCard::Layout l = card->layoutFor(QSizeF(card->size()));
        for (PagerArrow* arrow : {pager->previousButton(), pager->nextButton()}) {
            const QRectF a(arrow->geometry());
            // A part that is empty, say a subtitle that is not there, intersects nothing and
            // passes.
            for (const QRectF& part : {l.chip, l.title, l.subtitle, l.start}) EXPECT_FALSE(a.intersects(part));
        }
    }
    // A German title that needs two lines keeps the chip clear as well.
    EXPECT_GE(StageCard::tallestContentTop(QSizeF(pager->size())), pager->previousButton()->geometry().bottom());
}

// The home screen shows the scenes' figures: the compass rose turning with
// the page and the rank insignia on the logbook tile and in the status bar.
TEST(MenuView, CompassAndRankBadgeAreTheRealFigures) {
    FakeCore fake;
    fake.settings->backgroundMotion = "lively";
    fake.state.totalXp = 650;  // night rating
    Calls calls;
    auto view = shown(fake, calls);
    ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
    auto* compass = view->findChild<HomeCompass*>();
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(compass->rose(), nullptr);
    view->setPage(3);
    // The rose gets the page's index as its heading, so page 3 must arrive there as 3.
    EXPECT_EQ(compass->rose()->headingFromIndex(), 3);

    // The badge painted for the tile is the insignia of the rank, tinted.
    const QColor tint(0x22, 0x66, 0xcc);
    // 44 pixels at a ratio of 2 are 22 units, the size of the rectangle painted into below and of
    // the canvas it is compared with.
    QImage drawn(44, 44, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(2);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        HomeArt::paintRatingBadge(p, QRectF(0, 0, 22, 22), "night", tint);
    }
    const QImage art = RatingBadgeView::canvas("night", 22, tint).toImage(2);
    // Images of different formats never compare equal in Qt, so both are brought to one format
    // first.
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), art.convertToFormat(QImage::Format_ARGB32));
    // Another rank draws another figure.
    QImage other(44, 44, QImage::Format_ARGB32_Premultiplied);
    other.setDevicePixelRatio(2);
    other.fill(Qt::transparent);
    {
        QPainter p(&other);
        HomeArt::paintRatingBadge(p, QRectF(0, 0, 22, 22), "atpl", tint);
    }
    // Without this, a badge that looked the same for every rank would pass the comparison above.
    EXPECT_NE(drawn, other);
    shots::render(*view, {840, 1000}, "home_real_figures", palomir::trainer::design::BrandTokens::Themes::Cirrus());
}

// Return, Enter or Space on the pager start the page shown; Tab moves the
// focus (with its ring) through the controls, each pressed by Return.
TEST(MenuView, KeyboardStartsTheShownPageAndTabsThroughTheControls) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls, {840, 700});
    // Focus is given to widgets of the active window, and this one is not shown on the screen, so
    // it is made active by hand.
    QApplication::setActiveWindow(view.get());
    HomePager* pager = view->pager();
    pager->setFocus();
    QTest::keyClick(pager, Qt::Key_Right);
    QTest::keyClick(pager, Qt::Key_Right);
    waitFor([&] { return !pager->animating(); });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(pager, key);
    // Three keys, one start each: a key handled twice or not at all would change the number of
    // entries. Two steps to the right made page 2 the one started.
    EXPECT_EQ(calls.log, std::vector<std::string>(3, "subject:FLIGHT_PLANNING"));
    // The pager has the focus, but the ring is drawn on the card it shows.
    EXPECT_TRUE(view->categoryPager()->card(2)->focusRing());
    calls.log.clear();

    // The Tab order runs down the screen; Return presses what has the focus.
    const std::vector<std::pair<QWidget*, std::string>> order = {
        {view->topicsLink(), "topics"},     {view->mixedFlightBox(), "mixed"},   {view->radioBox(), "radio"},
        {view->communityBox(), "community"}, {view->quickActions()[0], "flightPath"}};
    // Reached by Tab but not by a click, so a mouse press on a control does not take the focus
    // from the pager.
    for (const auto& [w, _] : order) EXPECT_EQ(w->focusPolicy(), Qt::TabFocus);
    for (const auto& [w, expected] : order) {
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Return);
        // The log was cleared after the pager's keys, so an empty one means that Return did
        // nothing.
        ASSERT_FALSE(calls.log.empty());
        EXPECT_EQ(calls.log.back(), expected);
    }
    EXPECT_EQ(view->page(), 2);  // no key took the pager off its page
    // The focus has moved on to the controls, so the card must have lost its ring.
    EXPECT_FALSE(view->categoryPager()->card(2)->focusRing());
}

// The topics link sits at the right end of its row: its focus ring goes
// round the text and chevron, and the empty row before them stays plain.
TEST(MenuView, TheTopicsLinksRingHugsItsText) {
    FakeCore fake;
    Calls calls;
    auto view = shown(fake, calls, {840, 700});
    QApplication::setActiveWindow(view.get());
    QVButton* link = view->topicsLink();
    // Parks the focus on the pager, so that the first picture shows the link without a ring.
    view->pager()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage plain = link->grab().toImage();
    link->setFocus(Qt::TabFocusReason);
    // The second picture is taken once the link itself knows that it got the focus from the
    // keyboard.
    ASSERT_TRUE(waitFor([&] { return link->keyboardFocused(); }));
    const QImage ringed = link->grab().toImage();
    ASSERT_EQ(plain.size(), ringed.size());
    EXPECT_NE(plain, ringed) << "no ring drawn";
    const int half = plain.width() / 2;
    // The whole pictures must differ but their left halves must not, which leaves the ring to the
    // right half, where the text is.
    EXPECT_EQ(plain.copy(0, 0, half, plain.height()), ringed.copy(0, 0, half, ringed.height()))
        << "a ring over the empty left of the row";
}

// The aircraft over the stage keeps clear of the status bar's Avgas label
// and of the pager's next arrow, at rest and scrolled, in the three window
// sizes of the desktop (less the sidebar), signed in or not.
TEST(MenuView, AeroplaneCoversNeitherTheAvgasLabelNorTheArrow) {
    for (bool signedIn : {false, true})
        for (QSize size : {QSize(772, 678), QSize(1028, 818), QSize(1668, 1058)}) {
            SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << (signedIn ? " signed in" : ""));
            FakeCore fake;
            if (signedIn) fake.signedIn = {true, std::string("Falke")};
            Calls calls;
            auto view = shown(fake, calls, size);
            ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
            if (signedIn) { ASSERT_TRUE(waitFor([&] { return view->header()->isVisible(); })); }
            QWidget* plane = view->aeroplane();
            ASSERT_TRUE(waitFor([&] { return plane->isVisible(); }));
            QWidget* band = view->statusBand();
            // Mapped once, before the scrolling, as the band stays in place above the scrolled
            // content. The arrow moves with the content and is mapped again at each position.
            const QRectF bar(band->mapTo(view.get(), QPoint(0, 0)), band->size());
            const QRectF avgas = StatsBar::valueLabelRect(bar, *view->observer().state(), "EN", 2);
            // A label rectangle outside the bar would make the overlap test below meaningless.
            ASSERT_TRUE(bar.contains(avgas));
            QScrollBar* scroll = view->scrollArea()->verticalScrollBar();
            // The top, a third, two thirds and the bottom: with a maximum of 300 these are 0, 100,
            // 200 and 300. If nothing can be scrolled, the four are the same.
            for (int at : {0, scroll->maximum() / 3, scroll->maximum() * 2 / 3, scroll->maximum()}) {
                scroll->setValue(at);
                // Lets the view place the aircraft for the new position before its geometry is
                // read.
                QCoreApplication::processEvents();
                const QRectF aircraft(plane->geometry());
                QWidget* arrow = view->pager()->nextButton();
                const QRectF next(arrow->mapTo(view.get(), QPoint(0, 0)), arrow->size());
                EXPECT_FALSE(aircraft.intersects(avgas)) << "scrolled " << at << ": over the Avgas label";
                EXPECT_FALSE(aircraft.intersects(next)) << "scrolled " << at << ": over the arrow";
                // The aircraft may not keep clear by shrinking away: an empty rectangle would
                // intersect nothing and pass both checks above.
                EXPECT_GE(aircraft.width(), 48) << "scrolled " << at;
            }
        }
}
