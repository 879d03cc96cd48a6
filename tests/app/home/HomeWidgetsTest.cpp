/*
 * Checks the parts of the home screen one at a time, without a MenuView around them. The first
 * tests call static helpers for subjects, label lines, figures and sizes and compare tables of
 * inputs with exact results. The pager tests build a real pager whose page lives in a local
 * variable of the test, read and written through two callbacks. The last test controls Qt's global
 * thread pool to place a card's first paint before, during or after the background drawing of its
 * label.
 */
#include <gtest/gtest.h>

#include "HomeFixture.h"
#include "app/home/HomePager.h"
#include "app/home/MenuSubjects.h"
#include "app/home/QuickActions.h"
#include "app/home/StatsBar.h"
#include "app/home/HomeCards.h"
#include "core/design/BrandTokens.h"

#include <QPainter>
#include <QThreadPool>

#include <future>

using namespace hometest;

TEST(MenuSubjects, FollowsTheLicence) {
    struct Case {
        std::optional<std::string> license;
        // Two licences narrow the menu to the one subject COMMUNICATION. An unknown one such as
        // XYZ falls back to the full list of nine, as does a missing settings record.
        std::size_t count;
    } cases[] = {{"BZF_I", 1}, {"AZF", 1}, {"PPL_H", 9}, {"", 9}, {"XYZ", 9}, {std::nullopt, 9}};
    for (const auto& c : cases) {
        // The nullopt case leaves s empty, so it stands for settings that are not there rather
        // than for a licence without a name.
        std::optional<AppSettings> s;
        if (c.license) {
            s = AppSettings{};
            s->selectedLicense = *c.license;
        }
        auto list = MenuSubjects::forSelectedLicense(s);
        ASSERT_EQ(list.size(), c.count) << c.license.value_or("none");
        if (c.count == 1) EXPECT_EQ(list[0], Subject::COMMUNICATION);
        else {
            EXPECT_EQ(list.front(), Subject::AIR_LAW);
            EXPECT_EQ(list.back(), Subject::COMMUNICATION);
        }
    }
    EXPECT_EQ(MenuSubjects::forSelectedLicense(AppSettings{}), MenuSubjects::forSelectedLicense(AppSettings{}));
}

TEST(QuickActionLabel, SplitsIntoBalancedLines) {
    // The break is chosen to keep the longer line short. "Quick flight to school" could split into
    // lines of 5 and 16, 12 and 9, or 15 and 6 characters, and the middle one wins. Runs of blanks
    // collapse when a text is split, but a single word comes back untouched, outer blanks
    // included.
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"Logbook", {"Logbook"}},
        {"Flight path", {"Flight", "path"}},
        {"Quick flight to school", {"Quick flight", "to school"}},
        {"a bb cc d", {"a bb", "cc d"}},
        {"  Flight    path  ", {"Flight", "path"}},
        {"  Logbook ", {"  Logbook "}},
    };
    for (const auto& c : cases) EXPECT_EQ(QuickActionLabel::lines(QString::fromUtf8(c.text)), c.lines) << c.text;
    // Wide tiles take the first step, narrow ones end on the shrinking one.
    EXPECT_EQ(QuickActionLabel::stepFor({"SHOP"}, 200), 0);
    EXPECT_EQ(QuickActionLabel::stepFor({"EINSTELLUNGSMENUE"}, 20), 4);
}

TEST(StatsBar, FiguresAndColours) {
    GameState s;
    struct Goal {
        // The percentage is cut, not rounded: 29 of 30 is 96.67 and gives 96, so 100 appears no
        // sooner than the goal is met. 45 of 30 stops at 100. A goal of zero must not divide by
        // zero: it gives 0 without points and 100 with some.
        int today, goal, percent;
    } goals[] = {{29, 30, 96}, {30, 30, 100}, {45, 30, 100}, {0, 30, 0}, {0, 0, 0}, {5, 0, 100}};
    for (const auto& g : goals) {
        s.todayXp = g.today;
        s.dailyGoalXp = g.goal;
        EXPECT_EQ(StatsBar::goalPercent(s), g.percent) << g.today << "/" << g.goal;
    }
    s.totalXp = 100;
    // Progress is measured inside the current rank, not from zero: 100 points start a rank and
    // give 0, and 299 give 199 / 200, one point short of the next.
    EXPECT_DOUBLE_EQ(*StatsBar::rankProgress(s), 0.0);
    s.totalXp = 299;
    EXPECT_DOUBLE_EQ(*StatsBar::rankProgress(s), 199.0 / 200.0);
    s.totalXp = 2500;
    // At 2500 there is no further rank, so the progress is an empty optional and the text about
    // what is still to go is empty.
    EXPECT_FALSE(StatsBar::rankProgress(s));
    EXPECT_TRUE(StatsBar::toGoText(s, "EN").isEmpty());

    EXPECT_EQ(StatsBar::colorFromHex("#A89878"), QColor(0xA8, 0x98, 0x78));
    EXPECT_EQ(StatsBar::colorFromHex("a89878"), QColor(0xA8, 0x98, 0x78));
    // Accepted are six hex digits with at most one # before them. The list covers too few digits,
    // too many, a doubled #, letters outside the hex range and a blank among the digits.
    for (const char* bad : {"#FFF", "#FFA89878", "##A89878", "#", "", "#GG0000", "#12 456"})
        EXPECT_FALSE(StatsBar::colorFromHex(bad)) << bad;
    // Ties the parser to the rating table: a rating added with a colour it cannot read fails here.
    for (const auto& r : palomir::trainer::domain::Rating::ALL())
        EXPECT_TRUE(StatsBar::colorFromHex(QString::fromStdString(r.colorHex))) << r.id;
}

TEST(StageCard, ScalesWithTheOfferedHeight) {
    // The scale stops at 1.0 from 320 upwards, while the title has a floor of its own: at 190 the
    // scale of 0.42 would shrink 36 to about 15, yet the title stays at 26.
    EXPECT_DOUBLE_EQ(StageCard::scaleFor(190), 0.42);
    EXPECT_DOUBLE_EQ(StageCard::scaleFor(320), 1.0);
    EXPECT_DOUBLE_EQ(StageCard::scaleFor(900), 1.0);
    EXPECT_DOUBLE_EQ(StageCard::titleSize(190), 26);
    EXPECT_DOUBLE_EQ(StageCard::titleSize(257), 26);
    EXPECT_DOUBLE_EQ(StageCard::titleSize(320), 36);
    // An area with a count of zero still gets its chip, with the zero written out.
    RadioAreaCard card({"a1", 0}, [] { return std::string("EN"); }, {});
    EXPECT_TRUE(card.texts().chip.startsWith("0 "));
    // An area without a name of its own shows its id.
    RadioAreaCard unknown({"zz-unknown", 3}, [] { return std::string("EN"); }, {});
    EXPECT_EQ(unknown.texts().title, "zz-unknown");
}

TEST(PageDots, MarksThePageAndAnnouncesIt) {
    PageDots dots;
    dots.set(9, 2, "Meteorology");
    // The page is set counting from 0 but announced counting from 1, so index 2 of 9 reads "3 /
    // 9".
    EXPECT_EQ(dots.accessibleValue(), "3 / 9");
    EXPECT_EQ(dots.label(), "Meteorology");
    EXPECT_DOUBLE_EQ(dots.dotWidth(2), 18);
    EXPECT_DOUBLE_EQ(dots.dotWidth(0), 6);
    EXPECT_NEAR(dots.dotOpacity(0), 0.26, 1e-9);
}

TEST(CategoryPager, ArrowsAndKeysMoveThePage) {
    int page = 0;
    std::vector<Subject> subjects = MenuSubjects::all();
    // The pager keeps no page of its own for the test to read: it asks the first callback and
    // reports a move through the second, so page shows what it did.
    CategoryPager pager([&] { return page; }, [&](int p) { page = p; }, [] { return std::string("EN"); }, subjects,
                        {});
    pager.resize(800, 320);
    pager.show();
    ASSERT_EQ(pager.visibleId(), 0);
    EXPECT_FALSE(pager.previousButton()->isEnabled());
    EXPECT_TRUE(pager.nextButton()->isEnabled());
    // Left on the first page must not move to -1.
    QTest::keyClick(&pager, Qt::Key_Left);
    EXPECT_EQ(page, 0);
    pager.nextButton()->click();
    EXPECT_EQ(page, 1);
    // The page changes at once and the cards slide after it, so the offset is read once the
    // animation is over.
    EXPECT_TRUE(pager.animating());
    EXPECT_TRUE(waitFor([&] { return !pager.animating(); }));
    EXPECT_DOUBLE_EQ(pager.offset(), 1.0);
    QTest::keyClick(&pager, Qt::Key_Right);
    EXPECT_EQ(page, 2);
    // With Shift held the arrow key is not a page turn.
    QTest::keyClick(&pager, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(page, 2);
    // From page 2, six presses reach the last page, 8, and the other six must change nothing.
    for (int i = 0; i < 12; ++i) QTest::keyClick(&pager, Qt::Key_Right);
    EXPECT_EQ(page, 8);
    EXPECT_FALSE(pager.nextButton()->isEnabled());
    waitFor([&] { return !pager.animating(); });
    // Only the visible card and its neighbour exist.
    EXPECT_EQ(pager.builtCards(), (std::vector<int>{7, 8}));
}

TEST(CategoryPager, EmptyAndSingleListsHaveNoArrows) {
    for (std::size_t n : {0u, 1u}) {
        int page = 0;
        std::vector<Subject> subjects(MenuSubjects::all().begin(), MenuSubjects::all().begin() + long(n));
        CategoryPager pager([&] { return page; }, [&](int p) { page = p; }, [] { return std::string("EN"); },
                            subjects, {});
        pager.resize(600, 320);
        pager.show();
        EXPECT_FALSE(pager.previousButton()->isEnabled());
        EXPECT_FALSE(pager.nextButton()->isEnabled());
        // With no page or a single one, the key has nowhere to go and the index has to stay 0.
        QTest::keyClick(&pager, Qt::Key_Right);
        EXPECT_EQ(page, 0);
    }
}

// A card's label handed to a worker at its first layout: the first paint
// takes the job over while the worker has not begun, waits for it while it
// draws, or finds it done. Whichever it meets, the card shows its label, and
// the worker's late result changes nothing.
TEST(StageCard, FirstPaintShowsTheLabelWhateverTheWorkerHasDone) {
    using palomir::trainer::design::BrandTokens;
    const auto palette = BrandTokens::paletteFor(Subject::AIR_LAW);
    auto paint = [](QWidget& card) {
        QImage img(card.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        card.render(&p);
        return img;
    };
    auto showsPill = [&](const QImage& img) {
        const QRgb accent = palette.accent;
        // The comparison is exact, so blended edge pixels do not count; one pixel fully covered
        // with the accent colour is enough.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == accent) return true;
        return false;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // Each run a size of its own, so that no label is found drawn already.
    for (int run = 0; run < 14; ++run) {
        SCOPED_TRACE(run);
        // Even runs hold the job back in the queue. Odd runs leave it free, so the paint may meet
        // it at work or finished, depending on timing.
        const bool notBegun = run % 2 == 0;
        std::promise<void> release;
        if (notBegun) {
            // The only worker is busy: the job waits in the queue.
            pool->setMaxThreadCount(1);
            pool->start([gate = release.get_future().share()] { gate.wait(); });
        }
        SubjectCard card(Subject::AIR_LAW, palette, [] { return std::string("EN"); }, {});
        card.resize(420, 260 + run);
        card.prepareLabel();
        // In even runs the pool's one thread is still blocked here, so a paint that merely waited
        // for the queued job would hang.
        const QImage first = paint(card);
        if (notBegun) release.set_value();
        // Has to follow the release, or it would wait for the blocked task without end. The thread
        // count is then put back, as the pool is shared by the whole process.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        // Delivers what the worker posted to this thread, so the second paint below shows whether
        // a late result alters the card.
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsPill(first));
        EXPECT_EQ(paint(card), first);
    }
}
