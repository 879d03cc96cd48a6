/*
 * Tests the statistics in two layers: StatisticsModel's calculations on hand-made series, and
 * StatisticsView on a fake core. In the view tests the fields are set first, open() then builds
 * and shows the screen and waits for its loads, and the cards are found by object name. The
 * history count decides between empty state and cards, whatever the series hold. Players' averages
 * are a separate, optional request that may be absent, fail or come late without harming the
 * student's own series. A last test compares badge colours with their backdrop in every theme.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "ProgressFixture.h"
#include "app/design/Charts.h"
#include "app/design/QVPressStyle.h"
#include "app/design/Widgets.h"
#include "app/progress/ProgressWidgets.h"
#include "app/scenes/RatingBadgeView.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/ProgressText.h"
#include "app/progress/StatisticsModel.h"
#include "app/progress/StatisticsView.h"
#include "core/design/BrandTokens.h"
#include "core/domain/Rating.h"
#include "tests/support/Contrast.h"

using namespace progresstest;
namespace pt = brevanto::app::progress_text;

namespace {
// An empty day stands for a student who has a state but has not flown yet.
GameState playedOn(std::optional<std::chrono::year_month_day> day) {
    GameState s;
    s.lastPlayedDay = day;
    return s;
}
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
}  // namespace

TEST(StatisticsModel, PercentagesAreCutNotRounded) {
    // Cutting keeps 100 for full accuracy: 0.999 is 99.9 percent and reads 99, and two thirds
    // reads 66 where rounding would give 67.
    struct Case {
        float accuracy;
        int percent;
    } cases[] = {{0.999f, 99}, {1.0f, 100}, {0.875f, 87}, {0.0f, 0}, {2.0f / 3.0f, 66}, {0.8333f, 83}};
    for (const auto& c : cases) EXPECT_EQ(pt::percentOf(c.accuracy), c.percent) << c.accuracy;
    EXPECT_EQ(pt::percentText(0.875f), "87 %");
}

TEST(StatisticsModel, DaysSinceLastFlight) {
    const auto on = [](int y, unsigned m, unsigned d) {
        return std::optional(std::chrono::year_month_day{year(y), month(m), day(d)});
    };
    // No state and a state without a last flight both give no value, which is different from the 0
    // for a flight today.
    EXPECT_FALSE(StatisticsModel::daysSinceLastFlight(std::nullopt, "2026-12-15"));
    EXPECT_FALSE(StatisticsModel::daysSinceLastFlight(playedOn(std::nullopt), "2026-12-15"));
    EXPECT_EQ(StatisticsModel::daysSinceLastFlight(playedOn(on(2026, 12, 10)), "2026-12-15"), 5);
    EXPECT_EQ(StatisticsModel::daysSinceLastFlight(playedOn(on(2026, 12, 15)), "2026-12-15"), 0);
    // A last flight after today (a changed clock) reads 0, not a negative count.
    EXPECT_EQ(StatisticsModel::daysSinceLastFlight(playedOn(on(2026, 12, 20)), "2026-12-15"), 0);
    // A date text that cannot be read gives no value, even though the last flight is known.
    EXPECT_FALSE(StatisticsModel::daysSinceLastFlight(playedOn(on(2026, 12, 10)), "not-a-day"));
}

TEST(StatisticsModel, WeekAndSparkline) {
    // Nothing at all: zero figures, no sparkline.
    auto none = days({});
    EXPECT_EQ(StatisticsModel::thisWeek(none).answered, 0);
    // With nothing answered the accuracy is 0 and not the result of a division by zero.
    EXPECT_EQ(StatisticsModel::thisWeek(none).accuracy(), 0.0f);
    EXPECT_TRUE(StatisticsModel::sparkline(none).empty());

    // Answers only 14 to 29 days back: a flat sparkline of the last 14 days.
    auto old = days({{5, 4}}, 16);
    // The 5 answers sit at index 15, the last of the 16 days. The 14 idle days added here take
    // indexes 16 to 29, so the answers fall just outside the sparkline but still make it a flat
    // line and not an empty one.
    old.resize(30, DayPoint{"2026-12-15", 0, 0});
    const auto flat = StatisticsModel::sparkline(old);
    ASSERT_EQ(flat.size(), 14u);
    for (double v : flat) EXPECT_EQ(v, 0.0);

    // This week with answers, the week before without.
    auto recent = days({{3, 2}, {0, 0}, {4, 4}});
    // The tail lands on indexes 27, 28 and 29. This week is the last seven days with 3 + 0 + 4 = 7
    // answers on two active days; the week before is idle and has accuracy 0, so the difference is
    // 6/7.
    const auto cur = StatisticsModel::thisWeek(recent), prev = StatisticsModel::previousWeek(recent);
    EXPECT_EQ(cur.answered, 7);
    EXPECT_EQ(cur.activeDays, 2);
    EXPECT_EQ(prev.answered, 0);
    EXPECT_GT(cur.accuracy() - prev.accuracy(), 0);
    const auto spark = StatisticsModel::sparkline(recent);
    ASSERT_EQ(spark.size(), 14u);
    EXPECT_EQ(spark.back(), 4.0);
    // The sparkline starts at index 16 of the 30 days, so its entry 11 is index 27, the day with 3
    // answers.
    EXPECT_EQ(spark[11], 3.0);
}

TEST(StatisticsModel, CoverageSortIsStable) {
    // Sorted by covered share, highest first: 9/10, then 5/10 and 1/2, which tie and keep their
    // input order. A subject with 0 of 0 counts as share 0 and stays behind 0 of 10 for the same
    // reason.
    std::vector<CoveragePoint> cov = {{Subject::AIR_LAW, 0, 10},      {Subject::METEOROLOGY, 5, 10},
                                      {Subject::NAVIGATION, 1, 2},    {Subject::COMMUNICATION, 0, 0},
                                      {Subject::FLIGHT_PLANNING, 9, 10}};
    const auto sorted = StatisticsModel::sortedCoverage(cov);
    std::vector<Subject> order;
    for (const auto& p : sorted) order.push_back(p.subject);
    EXPECT_EQ(order, (std::vector<Subject>{Subject::FLIGHT_PLANNING, Subject::METEOROLOGY, Subject::NAVIGATION,
                                           Subject::AIR_LAW, Subject::COMMUNICATION}));
}

TEST(StatisticsModel, ActivityTableAndSummary) {
    // Answers on 20 different days: the 14 most recent, oldest first.
    std::vector<std::pair<int, int>> tail;
    for (int i = 0; i < 20; ++i) tail.push_back({i + 1, i});
    auto a = days(tail);
    // Replaces the last day so that the text below has a cut percentage: 2 of 3 is 66.
    a[29] = {"2026-12-15", 3, 2};
    const auto rows = StatisticsModel::activityTable(a);
    ASSERT_EQ(rows.size(), 14u);
    // The 20 days with answers are indexes 10 to 29, and the newest 14 of them start at 16.
    EXPECT_EQ(rows.front().first, QString::fromStdString(a[16].day));
    EXPECT_EQ(rows.back().first, "2026-12-15");
    EXPECT_EQ(rows.back().second, QStringLiteral("3 \u00B7 66 %"));

    // Idle days never appear.
    auto sparse = days({{2, 1}, {0, 0}, {0, 0}});
    EXPECT_EQ(StatisticsModel::activityTable(sparse).size(), 1u);

    // 5 of 7 is 71.4 percent and is cut to 71.
    EXPECT_EQ(StatisticsModel::activitySummary("EN", days({{7, 5}})),
              pt::ui("EN", "stats.activity30") + ": 7 " + pt::ui("EN", "stats.questions") + ", 71 % " +
                  pt::ui("EN", "stats.correct"));
    // An idle month still gives the full sentence, with 0 questions and 0 percent.
    EXPECT_TRUE(StatisticsModel::activitySummary("EN", days({})).contains(": 0 "));
    EXPECT_TRUE(StatisticsModel::activitySummary("EN", days({})).contains(", 0 % "));
}

TEST(StatisticsModel, RhythmBestTimeAndWeekdays) {
    const QStringList labels = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    // The loops lay the cells out by weekday and then hour, so a cell is found at d * 24 + h:
    // Wednesday 9 is index 81 and Monday 23 is index 47. Day 0 is Sunday, as in the labels.
    std::vector<RhythmCell> grid;
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) grid.push_back({d, h, 0});
    // A grid without answers has no best time, although every cell ties at 0.
    EXPECT_FALSE(StatisticsModel::bestTime(grid, labels));
    grid[3 * 24 + 9].answered = 5;  // Wednesday 9
    grid[1 * 24 + 23].answered = 5;  // Monday 23: same count, earlier weekday wins
    // The hour after 23 is written as 24 and does not wrap to 0.
    EXPECT_EQ(StatisticsModel::bestTime(grid, labels), QStringLiteral("Mo \u00B7 23\u201324 h"));

    const auto de = StatisticsModel::weekdayLabels("DE");
    ASSERT_EQ(de.size(), 7);
    // QLocale numbers Monday 1 to Sunday 7, so a list that starts on Sunday takes day 7 first and
    // then day 1.
    EXPECT_EQ(de[0], QLocale("de").standaloneDayName(7, QLocale::NarrowFormat));  // Sunday first
    EXPECT_EQ(de[1], QLocale("de").standaloneDayName(1, QLocale::NarrowFormat));
    // The language code IC is not the locale name: the labels come from the locale "is".
    const auto ic = StatisticsModel::weekdayLabels("IC");
    EXPECT_EQ(ic[0], QLocale("is").standaloneDayName(7, QLocale::NarrowFormat));
}

TEST(StatisticsModel, CohortMapAndRank) {
    // An id that names no subject is dropped, and the later of two rows for one subject wins, so
    // one entry with 0.7 is left.
    const auto map = StatisticsModel::cohortMap({{"METEOROLOGY", 0.5, 3}, {"NOPE", 0.9, 1}, {"METEOROLOGY", 0.7, 4}});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_FLOAT_EQ(*map.find(Subject::METEOROLOGY), 0.7f);
    // Ids have to match in case as well: "air_law" is not AIR_LAW.
    EXPECT_TRUE(StatisticsModel::cohortMap({{"air_law", 0.5, 1}}).empty());

    GameState top;
    top.totalXp = 5000;
    // At the top rank there is nothing left to reach, so a dash stands where the minutes would be.
    EXPECT_EQ(StatisticsModel::toNextRank(top), QStringLiteral("\u2014"));
    GameState mid;
    mid.totalXp = 250;
    EXPECT_EQ(StatisticsModel::toNextRank(mid), "50 min");
    EXPECT_EQ(StatisticsModel::badgesText(2), "2 / 10");
}

namespace {

// Set the fake's fields before open(), since the view loads as it is shown. The fake comes first
// here so that it is destroyed after the view.
struct StatsScreen {
    FakeCore fake;
    std::unique_ptr<StatisticsView> view;
    int backs = 0;

    void open() {
        view = std::make_unique<StatisticsView>(fake.core(), StatisticsView::Callbacks{[this] { ++backs; }, [] {}});
        view->resize(1280, 840);
        view->show();
        // loaded() alone can be true while the averages are still on their way, so loading() is
        // checked too. A test that holds the averages back has to build the view itself and not
        // call open().
        ASSERT_TRUE(waitFor([&] { return view->loaded() && !view->loading(); }));
        ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
        settle();
    }
    // Gives nullptr when there is no such card. Look a card up again after a rebuild, as an
    // earlier pointer may no longer belong to the screen.
    QWidget* card(const char* name) const {
        for (auto* c : view->cards())
            if (c->objectName() == name) return c;
        return nullptr;
    }
};

}  // namespace

TEST(StatisticsView, NoAnswersShowsTheEmptyStateUnderTheHeader) {
    StatsScreen s;
    // The fake's history is 0 by default, which brings up the empty state; the header with its
    // back button, table switch and badge stays.
    s.open();
    EXPECT_TRUE(s.view->showsEmptyState());
    EXPECT_TRUE(s.view->cards().empty());
    ASSERT_NE(s.view->emptyState(), nullptr);
    EXPECT_TRUE(s.view->emptyState()->isVisible());
    EXPECT_TRUE(s.view->tableButton()->isVisible());
    EXPECT_TRUE(s.view->ratingBadge()->isVisible());
    QTest::mouseClick(s.view->backButton(), Qt::LeftButton);
    EXPECT_EQ(s.backs, 1);
}

TEST(StatisticsView, CardsInColumnOrderWithTheLoadedSeries) {
    StatsScreen s;
    // A history above 0 is what makes the cards appear.
    s.fake.history = 40;
    s.fake.activity = days({{4, 3}, {6, 6}});
    s.fake.bySubject = {{Subject::METEOROLOGY, 6, 5, {}}, {Subject::AIR_LAW, 4, 4, {}}};
    s.fake.badges = {{"first-flight", "2026-12-01T10:00:00Z"}, {"century", "2026-12-02T10:00:00Z"}};
    // Has to be set before open(), because the view reads the licence from the settings and passes
    // it on with the coverage request.
    s.fake.settings->selectedLicense = "SPL";
    s.open();
    EXPECT_EQ(s.fake.coverageLicense, "SPL");
    QStringList names;
    for (auto* c : s.view->cards()) names << c->objectName();
    EXPECT_EQ(names, (QStringList{"overviewCard", "thisWeekCard", "activityCard", "streakCard", "subjectMixCard",
                                  "coverageCard", "comparisonCard", "rhythmCard", "rankCard", "dailyGoalCard"}));
    EXPECT_EQ(s.view->badgeCount(), 2);
    // One entry for each day of the activity series, idle days included.
    EXPECT_EQ(s.view->rolling().size(), 30u);
    ASSERT_EQ(s.view->comparison().size(), 2u);
    EXPECT_EQ(s.view->comparison()[0].subject, Subject::AIR_LAW);  // subject order, not by count
    // The fake has no averages here, so the players' side stays empty and the card shows no legend
    // for it.
    EXPECT_FALSE(s.view->comparison()[0].cohortAccuracy);
    EXPECT_EQ(s.card("comparisonCard")->findChild<QWidget*>("cohortLegend"), nullptr);
    EXPECT_NE(s.card("thisWeekCard")->findChild<QWidget*>("sparkline"), nullptr);
    // Coverage came back empty: the card says so.
    EXPECT_NE(s.card("coverageCard")->findChild<WrapText*>(), nullptr);
}

TEST(StatisticsView, TableSwitchFlipsIconLabelAndTheTwoCards) {
    StatsScreen s;
    s.fake.history = 5;
    // Two of the three days have answers, so the table further down has two rows with one
    // separator between them.
    s.fake.activity = days({{3, 2}, {0, 0}, {5, 5}});
    s.fake.bySubject = {{Subject::NAVIGATION, 8, 4, {}}};
    s.open();
    EXPECT_FALSE(s.view->asTable());
    EXPECT_EQ(s.view->tableButton()->accessibleName(), pt::ui("DE", "stats.asTable"));
    EXPECT_NE(s.card("activityCard")->findChild<QWidget*>("activityChart"), nullptr);
    EXPECT_NE(s.card("subjectMixCard")->findChild<QWidget*>("donut"), nullptr);

    QTest::mouseClick(s.view->tableButton(), Qt::LeftButton);
    // The cards are rebuilt from the event loop after the click; without this wait the lookups
    // below would still find the old chart.
    settle();
    EXPECT_TRUE(s.view->asTable());
    EXPECT_EQ(s.view->tableButton()->accessibleName(), pt::ui("DE", "stats.asChart"));
    EXPECT_EQ(s.card("activityCard")->findChild<QWidget*>("activityChart"), nullptr);
    EXPECT_EQ(s.card("activityCard")->findChildren<QWidget*>("tableRow").size(), 2);
    EXPECT_EQ(s.card("activityCard")->findChildren<Rule*>().size(), 1);  // n − 1 separators
    EXPECT_EQ(s.card("subjectMixCard")->findChildren<QWidget*>("tableRow").size(), 1);
    EXPECT_EQ(s.card("subjectMixCard")->findChildren<Rule*>().size(), 0);
    // The other chart cards look the same in both modes.
    EXPECT_NE(s.card("rhythmCard")->findChild<QWidget*>("rhythmGrid"), nullptr);
    EXPECT_NE(s.card("comparisonCard")->findChild<QWidget*>("pairedBars"), nullptr);
}

TEST(StatisticsView, SubjectMixShowsEveryShareButFiveLegendRows) {
    StatsScreen s;
    s.fake.history = 50;
    const Subject subs[] = {Subject::AIR_LAW,           Subject::METEOROLOGY, Subject::NAVIGATION,
                            Subject::FLIGHT_PLANNING,   Subject::HUMAN_PERFORMANCE,
                            Subject::PRINCIPLES_OF_FLIGHT, Subject::OPERATIONAL_PROCEDURES};
    // Gives the subjects 1 to 7 answers, so all seven have a share to show.
    int n = 1;
    for (Subject sub : subs) s.fake.bySubject.push_back({sub, n++, 1, {}});
    s.open();
    EXPECT_EQ(s.card("subjectMixCard")->findChildren<QWidget*>("legendRow").size(), 5);
    QTest::mouseClick(s.view->tableButton(), Qt::LeftButton);
    settle();
    // The limit of five holds for the legend only; the table lists all seven.
    EXPECT_EQ(s.card("subjectMixCard")->findChildren<QWidget*>("tableRow").size(), 7);
}

TEST(StatisticsView, EmptySubjectMixSaysSoInBothModes) {
    StatsScreen s;
    s.fake.history = 3;  // all answers older than the window
    s.open();
    // A history of 3 keeps the cards on screen even though no series has anything in it.
    EXPECT_FALSE(s.view->showsEmptyState());
    EXPECT_EQ(s.view->activity().size(), 0u);
    // The chart mode is checked first, as the screen opens in it; the second pass clicks the
    // switch once.
    for (bool table : {false, true}) {
        if (table) {
            QTest::mouseClick(s.view->tableButton(), Qt::LeftButton);
            settle();
        }
        auto* text = s.card("subjectMixCard")->findChild<WrapText*>();
        ASSERT_NE(text, nullptr) << table;
        EXPECT_EQ(text->text(), pt::ui("DE", "stats.empty"));
    }
}

TEST(StatisticsView, FailingActivityLeavesTheOtherSeries) {
    StatsScreen s;
    s.fake.history = 9;
    s.fake.failActivity = true;
    s.fake.bySubject = {{Subject::METEOROLOGY, 9, 7, {}}};
    s.fake.coverage = {{Subject::METEOROLOGY, 4, 40}};
    s.open();
    // The rolling series is built from the activity, so it is empty as well, while subjects,
    // coverage and history arrive as usual.
    EXPECT_TRUE(s.view->activity().empty());
    EXPECT_TRUE(s.view->rolling().empty());
    EXPECT_EQ(s.view->bySubject().size(), 1u);
    EXPECT_EQ(s.view->coverage().size(), 1u);
    EXPECT_EQ(s.view->historyCount(), 9);
    EXPECT_EQ(s.card("coverageCard")->findChildren<QWidget*>("coverageRow").size(), 1);
}

TEST(StatisticsView, PlayersAveragesJoinTheComparison) {
    // The case "failed" still needs rows: with none the fake installs no callback, and nothing
    // would be there to fail.
    struct Case {
        const char* name;
        std::optional<std::vector<SubjectAverageRow>> rows;
        bool fail;
        std::optional<float> expected;
    } cases[] = {
        {"no backend", std::nullopt, false, std::nullopt},
        {"failed", std::vector<SubjectAverageRow>{{"METEOROLOGY", 0.6, 2}}, true, std::nullopt},
        {"empty", std::vector<SubjectAverageRow>{}, false, std::nullopt},
        {"unknown ids", std::vector<SubjectAverageRow>{{"WEATHER", 0.6, 2}}, false, std::nullopt},
        {"later row wins",
         std::vector<SubjectAverageRow>{{"METEOROLOGY", 0.4, 2}, {"METEOROLOGY", 0.65, 3}}, false, 0.65f},
    };
    for (const auto& c : cases) {
        StatsScreen s;
        s.fake.history = 4;
        s.fake.bySubject = {{Subject::METEOROLOGY, 4, 3, {}}};
        // Set before open(), since core() decides at that moment whether the averages can be asked
        // for.
        s.fake.averages = c.rows;
        s.fake.failAverages = c.fail;
        s.open();
        // The student's own entry stays in each case; what varies is whether it has a players'
        // value beside it.
        ASSERT_EQ(s.view->comparison().size(), 1u) << c.name;
        EXPECT_EQ(s.view->comparison()[0].cohortAccuracy, c.expected) << c.name;
        EXPECT_EQ(s.card("comparisonCard")->findChild<QWidget*>("cohortLegend") != nullptr, c.expected.has_value())
            << c.name;
    }
}

// Shown again while the players' averages are still on their way: the
// student's own series load again, the averages are not asked twice, and
// the late answer joins the new series.
TEST(StatisticsView, ReShownWhileAveragesArePendingReloadsOnlyTheOwnSeries) {
    StatsScreen s;
    s.fake.history = 4;
    s.fake.bySubject = {{Subject::METEOROLOGY, 4, 3, {}}};
    // Makes the averages available without supplying them: an empty list is enough for the
    // callback to be installed, and the answer then comes from the held promise.
    s.fake.averages = std::vector<SubjectAverageRow>{};
    s.fake.holdAverages = true;
    s.view = std::make_unique<StatisticsView>(s.fake.core(), StatisticsView::Callbacks{[] {}, [] {}});
    s.view->resize(1280, 840);
    s.view->show();
    // The own series are in and the averages are not, which is the moment the test needs before
    // hiding the view.
    ASSERT_TRUE(waitFor([&] { return s.view->loaded() && s.view->averagesPending(); }));
    EXPECT_EQ(s.fake.activityCalls, 1);
    // A second subject is added so that the new load can be told from the first by its size.
    s.fake.bySubject = {{Subject::METEOROLOGY, 4, 3, {}}, {Subject::AIR_LAW, 2, 1, {}}};
    s.view->hide();
    s.view->show();
    // The call count rises when the request is made and the size changes when its result lands, so
    // both are needed to know that the second load is through.
    ASSERT_TRUE(waitFor([&] { return s.fake.activityCalls == 2 && s.view->bySubject().size() == 2; }));
    settle();
    EXPECT_EQ(s.fake.averageCalls, 1);
    // Answers the single request from the first showing. The two entries checked below show that
    // it was joined to the reloaded series and not to the one that was there when it was asked.
    s.fake.heldAverages.setValue({{"METEOROLOGY", 0.5, 3}});
    ASSERT_TRUE(waitFor([&] { return !s.view->loading(); }));
    ASSERT_EQ(s.view->comparison().size(), 2u);
    // 0.5 is exact in both float and double, so comparing with == holds after the conversion.
    EXPECT_TRUE(std::any_of(s.view->comparison().begin(), s.view->comparison().end(),
                            [](const auto& p) { return p.cohortAccuracy == 0.5f; }));
}

TEST(StatisticsView, SummaryCardsReadTheGameState) {
    StatsScreen s;
    s.fake.history = 10;
    // High enough to have no next rank, which is why the caption below is empty and the bar full.
    s.fake.state.totalXp = 3000;  // top rank
    s.fake.state.todayXp = 45;
    s.fake.state.dailyGoalXp = 0;
    s.fake.badges = {{"first-flight", "t"}, {"century", "t"}};
    s.open();
    auto* goal = s.card("dailyGoalCard")->findChild<QVText*>("goalText");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->text(), "45 / 1 min");  // a goal of 0 counts as one minute
    // 45 minutes against a goal of 1 would be 4500 wide; the meter stops at the full width of 100.
    EXPECT_DOUBLE_EQ(s.card("dailyGoalCard")->findChild<QVMeter*>("goalMeter")->fillWidth(100), 100);
    auto* rank = s.card("rankCard")->findChild<QVRankProgress*>("rankProgress");
    ASSERT_NE(rank, nullptr);
    EXPECT_TRUE(rank->nextCaption().isEmpty());
    EXPECT_DOUBLE_EQ(rank->fillRect(100).width(), 100);
}

// The header's rating badge stands on a disc that keeps it at 3:1 or better in every theme,
// for every rating colour, from the pale silver of "solo" to the night blue.
TEST(StatisticsLooks, RatingBadgeBackdropKeepsTheBadgeVisible) {
    using palomir::trainer::design::BrandTokens;
    // Failures are collected as text and compared once at the end, so one run names each failing
    // theme and rating with its ratio.
    std::string failures;
    for (const auto& t : BrandTokens::Themes::all()) {
        for (const auto& r : palomir::trainer::domain::Rating::ALL()) {
            const auto colour = brevanto::app::RankMetal::parse(r.colorHex);
            // The disc is worked out from both the theme and the badge colour, so each pair has to
            // be checked on its own.
            const auto disc = brevanto::app::StatisticsView::badgeBackdrop(t, colour);
            const double ratio = contrast::ratio(contrast::channels(colour), contrast::channels(disc));
            // A ratio equal to the limit passes.
            if (ratio < contrast::kLarge) failures += t.id + " " + r.id + " " + std::to_string(ratio) + "\n";
        }
    }
    EXPECT_EQ(failures, "");
}
