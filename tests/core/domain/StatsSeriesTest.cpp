/*
 * Pins the date arithmetic and the aggregations behind the statistics. Dates are turned into day
 * numbers counted from 1970-01-01, a day axis is built from them, and stored rows are joined onto
 * that axis. Rolling accuracy, window summaries and streaks then work on lists of day points
 * ordered oldest first. Further tests cover the per-subject lists, the grid of weekdays and hours,
 * and the progress between two ratings. Edge cases such as empty lists, zero totals and
 * out-of-range input take up much of the tables.
 */
#include "core/domain/Errors.h"
#include "core/domain/Stats.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

namespace {

// Each pair is answered, then correct; days are labelled d1, d2 and so on in list order.
std::vector<DayPoint> points(std::initializer_list<std::pair<int, int>> counts) {
    std::vector<DayPoint> out;
    int i = 1;
    for (auto [a, c] : counts) out.push_back(DayPoint{"d" + std::to_string(i++), a, c});
    return out;
}

// The days share one label and have no correct answers, so the tests using this depend only on
// order and answered counts.
std::vector<DayPoint> answeredOnly(std::initializer_list<int> counts) {
    std::vector<DayPoint> out;
    for (int a : counts) out.push_back(DayPoint{"d", a, 0});
    return out;
}

}  // namespace

TEST(StatsSeries, parseIsoRunsTheCivilFormulaOnAnyParts) {
    struct Case { const char* text; std::optional<std::int64_t> day; };
    // Out-of-range months and days roll over instead of failing: February 30 in 2024 is one day
    // after the 29th and equals March 1, day 19783. Day 0 is the last day of the month before.
    // Missing or extra parts, other characters and overflowing years give no value.
    const Case cases[] = {
        {"1970-01-01", 0},        {"1969-12-31", -1},       {"2024-03-01", 19783},
        {"2024-02-30", 19783},    {"2024-3-1", 19783},      {"+2024-03-01", 19783},
        {"2024-02-00", 19753},    {"2024-00-10", 19701},    {"2024-13-01", 20089},
        {"2000-02-29", 11016},    {"1600-03-01", -135080},
        {"2024-03", std::nullopt}, {"2024-03-01-05", std::nullopt}, {"2024-03-0x", std::nullopt},
        {"-2024-03-01", std::nullopt}, {"2024-03-01T10:00", std::nullopt}, {"", std::nullopt},
        {"2024--03-01", std::nullopt}, {"2024- 3-01", std::nullopt}, {"99999999999-01-01", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StatsSeries::parseIso(c.text), c.day) << c.text;
    EXPECT_EQ(StatsSeries::parseIso("2024-13-01"), StatsSeries::parseIso("2025-01-01"));
    EXPECT_EQ(StatsSeries::parseIso("2024-00-10"), StatsSeries::parseIso("2023-12-10"));
    // Formatting a day number and parsing it again must return the same number, also before 1970.
    // 2932896 is 9999-12-31, the last day with a four-digit year.
    for (std::int64_t n : {-700000LL, -1LL, 0LL, 11016LL, 19783LL, 2932896LL})
        EXPECT_EQ(StatsSeries::parseIso(StatsSeries::dayString(n)), n) << n;
}

TEST(StatsSeries, daysBetween) {
    // The result is the second date minus the first, so swapping them flips the sign. 2024 is a
    // leap year, hence 2 days here and 1 in 2023.
    EXPECT_EQ(StatsSeries::daysBetween("2024-02-28", "2024-03-01"), 2);
    EXPECT_EQ(StatsSeries::daysBetween("2023-02-28", "2023-03-01"), 1);
    EXPECT_EQ(StatsSeries::daysBetween("2023-12-31", "2024-01-01"), 1);
    EXPECT_EQ(StatsSeries::daysBetween("2024-03-01", "2024-02-28"), -2);
    EXPECT_EQ(StatsSeries::daysBetween("2024-01-01", "2023-12-31"), -1);
    EXPECT_EQ(StatsSeries::daysBetween("2024-01-01", "2024-01-01"), 0);
    EXPECT_EQ(StatsSeries::daysBetween("", "2024-01-01"), std::nullopt);
    EXPECT_EQ(StatsSeries::daysBetween("2024-01-01", "x"), std::nullopt);
}

TEST(StatsSeries, dayAxis) {
    using V = std::vector<std::string>;
    struct Case { const char* today; int days; V axis; };
    // Today is read differently than by parseIso: other separators and a trailing time are
    // accepted, but 2024-3-1 without padding gives an empty axis. The output is normalised, so
    // February 30 appears as 2024-03-01. The axis ends with today, and a count of zero or less
    // gives no days.
    const Case cases[] = {
        {"2024-03-01", 3, {"2024-02-28", "2024-02-29", "2024-03-01"}},
        {"2024-03-01", 1, {"2024-03-01"}},
        {"2024-03-01", 0, {}},
        {"2024-03-01", -4, {}},
        {"2024-3-1", 3, {}},
        {"2024x03y01", 1, {"2024-03-01"}},
        {"2024-03-01T12:00", 1, {"2024-03-01"}},
        {"2024-02-30", 2, {"2024-02-29", "2024-03-01"}},
        {"2025-01-01", 2, {"2024-12-31", "2025-01-01"}},
        {"20a4-03-01", 1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(StatsSeries::dayAxis(c.today, c.days), c.axis) << c.today << " " << c.days;
}

TEST(StatsSeries, fillDaysJoinsRowsOntoTheAxis) {
    // Rows are matched by their day text. February 27 lies before the axis and 2024-3-1 matches no
    // axis entry, so both drop out. Of the two rows for March 1 the later one wins, 2 and 2,
    // without adding. February 28 has no row and is filled with zeros.
    const std::vector<DayPoint> rows{{"2024-02-27", 9, 9}, {"2024-02-29", 4, 3}, {"2024-03-01", 1, 0},
                                     {"2024-03-01", 2, 2}, {"2024-3-1", 7, 7}};
    EXPECT_EQ(StatsSeries::fillDays(rows, "2024-03-01", 3),
              (std::vector<DayPoint>{{"2024-02-28", 0, 0}, {"2024-02-29", 4, 3}, {"2024-03-01", 2, 2}}));
    EXPECT_TRUE(StatsSeries::fillDays(rows, "2024-03-01", 0).empty());
    EXPECT_TRUE(StatsSeries::fillDays(rows, "bad", 3).empty());
    EXPECT_EQ(StatsSeries::fillDays({}, "2024-03-01", 30).size(), 30u);
}

TEST(StatsSeries, rollingAccuracy) {
    // Counts are summed over the window before dividing. With a window of 2, the second day gives
    // (1 + 0) / (2 + 0) = 0.5 and the third (0 + 4) / (0 + 4) = 1. Early days use what there is.
    const auto days = points({{2, 1}, {0, 0}, {4, 4}});
    auto two = StatsSeries::rollingAccuracy(days, 2);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0], (std::pair<std::string, std::optional<float>>{"d1", 0.5f}));
    EXPECT_EQ(two[1].second, 0.5f);
    EXPECT_EQ(two[2].second, 1.0f);
    auto one = StatsSeries::rollingAccuracy(days, 1);
    // A window without a single answer has no accuracy, which is kept apart from an accuracy of
    // zero.
    EXPECT_EQ(one[1].second, std::nullopt);
    EXPECT_EQ(one[2].second, 1.0f);
    // All three days fall in the window: 1 + 0 + 4 correct out of 2 + 0 + 4. Averaging the daily
    // ratios would give 0.75 instead.
    EXPECT_FLOAT_EQ(StatsSeries::rollingAccuracy(days, 7)[2].second.value(), 5.0f / 6.0f);
    EXPECT_TRUE(StatsSeries::rollingAccuracy({}, 7).empty());
    for (int window : {0, -3}) {
        try {
            StatsSeries::rollingAccuracy(days, window);
            ADD_FAILURE();
        } catch (const ArgumentError& e) {
            EXPECT_STREQ(e.what(), "Failed requirement.");
        }
    }
}

TEST(StatsSeries, windowSummary) {
    std::vector<DayPoint> thirty;
    // Odd days have one correct answer and even days none, so each window has its own expected
    // count.
    for (int i = 1; i <= 30; ++i) thirty.push_back(DayPoint{"d", i, i % 2});
    // Points are numbered 1..30 and answered = their number.
    auto sum = [](int from, int to) { return (from + to) * (to - from + 1) / 2; };
    // The last seven points are 24 to 30: 189 answered, and 25, 27 and 29 bring the 3 correct. An
    // offset of 7 moves the window back to 17 to 23.
    EXPECT_EQ(StatsSeries::windowSummary(thirty, 7, 0), (WindowSummary{sum(24, 30), 3, 7}));
    EXPECT_EQ(StatsSeries::windowSummary(thirty, 7, 7), (WindowSummary{sum(17, 23), 4, 7}));
    std::vector<DayPoint> ten(thirty.begin(), thirty.begin() + 10);
    // Skipping the newest seven of ten points leaves only 1 to 3, so the window is cut short: 6
    // answered, 2 correct, 3 active days.
    EXPECT_EQ(StatsSeries::windowSummary(ten, 7, 7), (WindowSummary{sum(1, 3), 2, 3}));
    std::vector<DayPoint> five(thirty.begin(), thirty.begin() + 5);
    EXPECT_EQ(StatsSeries::windowSummary(five, 7, 7), WindowSummary{});
    EXPECT_EQ(StatsSeries::windowSummary({}, 7, 0), WindowSummary{});
    // A negative offset counts as zero, while a window length of zero is refused below.
    EXPECT_EQ(StatsSeries::windowSummary(five, 7, -3), StatsSeries::windowSummary(five, 7, 0));
    EXPECT_EQ(StatsSeries::windowSummary(answeredOnly({0, 3, 0}), 7, 0).activeDays, 1);
    EXPECT_THROW(StatsSeries::windowSummary(five, 0, 0), ArgumentError);
}

TEST(StatsSeries, streaks) {
    struct Case { std::initializer_list<int> answered; StreakInfo info; };
    // The expected pair is the current streak, then the longest. One empty day at the end doesn't
    // break the current streak, since 2, 3, 0 still gives 2, but two empty days reset it to 0.
    const Case cases[] = {
        {{1, 0, 2, 3, 0}, {2, 2}},
        {{1, 0, 2, 3, 0, 0}, {0, 2}},
        {{0}, {0, 0}},
        {{5}, {1, 1}},
        {{3, 3, 3}, {3, 3}},
        {{}, {0, 0}},
        {{1, 1, 1, 0, 1}, {1, 3}},
        {{0, 4}, {1, 1}},
        {{4, 0}, {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(StatsSeries::streaks(answeredOnly(c.answered)), c.info);
}

TEST(StatsSeries, accuracyAndFraction) {
    EXPECT_EQ((DayPoint{"d", 0, 3}).accuracy(), 0.0f);
    EXPECT_EQ((DayPoint{"d", 4, 3}).accuracy(), 0.75f);
    EXPECT_EQ((DayPoint{"d", 2, 3}).accuracy(), 1.5f);  // not clamped
    EXPECT_EQ((SubjectPoint{Subject::AIR_LAW, 4, 1}).accuracy(), 0.25f);
    // A zero or negative answered count gives 0 instead of a division.
    EXPECT_EQ((WindowSummary{-1, 1, 0}).accuracy(), 0.0f);
    EXPECT_EQ((CoveragePoint{Subject::AIR_LAW, 5, 0}).fraction(), 0.0f);
    // Unlike accuracy, the fraction is clamped: 7 of 5 gives 1 and -1 of 5 gives 0. A total of
    // zero gives 0 as well.
    EXPECT_EQ((CoveragePoint{Subject::AIR_LAW, 7, 5}).fraction(), 1.0f);
    EXPECT_EQ((CoveragePoint{Subject::AIR_LAW, -1, 5}).fraction(), 0.0f);
    EXPECT_EQ((CoveragePoint{Subject::AIR_LAW, 2, 8}).fraction(), 0.25f);
    EXPECT_EQ((DayPoint{"2024-03-01", 4, 3}).toString(), "DayPoint(day=2024-03-01, answered=4, correct=3)");
    EXPECT_EQ((SubjectPoint{Subject::NAVIGATION, 4, 3, 0.5f}).toString(),
              "SubjectPoint(subject=NAVIGATION, answered=4, correct=3, cohortAccuracy=0.5)");
    EXPECT_EQ((SubjectPoint{Subject::NAVIGATION, 4, 3}).toString(),
              "SubjectPoint(subject=NAVIGATION, answered=4, correct=3, cohortAccuracy=null)");
}

TEST(StatsSeries, subjectMixAndComparison) {
    const std::vector<SubjectPoint> rows{{Subject::METEOROLOGY, 5, 1}, {Subject::NAVIGATION, 0, 0},
                                         {Subject::AIR_LAW, 9, 2}, {Subject::COMMUNICATION, 5, 5}};
    // Subjects without answers are left out and the rest are sorted by answered count, highest
    // first. The tie at 5 keeps METEOROLOGY ahead of COMMUNICATION, which is both the input and
    // the declaration order.
    auto mix = StatsSeries::subjectMix(rows);
    ASSERT_EQ(mix.size(), 3u);
    EXPECT_EQ(mix[0].subject, Subject::AIR_LAW);
    EXPECT_EQ(mix[1].subject, Subject::METEOROLOGY);
    EXPECT_EQ(mix[2].subject, Subject::COMMUNICATION);
    EXPECT_TRUE(StatsSeries::subjectMix({}).empty());

    const std::vector<SubjectPoint> own{{Subject::COMMUNICATION, 3, 1, 0.9f}, {Subject::AIR_LAW, 2, 1},
                                        {Subject::NAVIGATION, 0, 0}, {Subject::METEOROLOGY, 1, 1},
                                        {Subject::METEOROLOGY, 4, 2}};
    const CohortAccuracy cohort{{Subject::AIR_LAW, 0.7f}, {Subject::NAVIGATION, 0.4f}, {Subject::HUMAN_PERFORMANCE, 0.1f}};
    // The result follows declaration order. The later METEOROLOGY row replaces the earlier one,
    // and NAVIGATION goes because nothing was answered. Cohort values come only from the map, so
    // the 0.9 already in the COMMUNICATION row is discarded.
    EXPECT_EQ(StatsSeries::subjectComparison(own, cohort),
              (std::vector<SubjectPoint>{{Subject::AIR_LAW, 2, 1, 0.7f},
                                         {Subject::METEOROLOGY, 4, 2, std::nullopt},
                                         {Subject::COMMUNICATION, 3, 1, std::nullopt}}));
    EXPECT_TRUE(StatsSeries::subjectComparison({}, cohort).empty());
}

TEST(StatsSeries, rhythmGridAndPeaks) {
    auto empty = StatsSeries::rhythmGrid({});
    ASSERT_EQ(empty.size(), 168u);
    EXPECT_EQ(empty.front(), (RhythmCell{0, 0, 0}));
    EXPECT_EQ(empty.back(), (RhythmCell{6, 23, 0}));
    // The peak is never below 1, even for an empty or negative grid, so it can serve as a divisor.
    // The peak cell has no such floor and is absent when nothing was counted.
    EXPECT_EQ(StatsSeries::rhythmPeak(empty), 1);
    EXPECT_EQ(StatsSeries::rhythmPeak({}), 1);
    EXPECT_EQ(StatsSeries::rhythmPeakCell(empty), std::nullopt);

    // Day 7, hour 24 and day -1 lie outside the grid and are ignored. The second entry for day 2,
    // hour 14 replaces the 5 with 6 and isn't added to it.
    auto grid = StatsSeries::rhythmGrid({{2, 14, 5}, {7, 0, 9}, {0, 24, 9}, {-1, 3, 9}, {2, 14, 6},
                                         {3, 9, 6}, {1, 20, 6}});
    ASSERT_EQ(grid.size(), 168u);
    // Cells are stored day by day, 24 hours each, so day 2, hour 14 is at 2 * 24 + 14 = 62.
    EXPECT_EQ(grid[62], (RhythmCell{2, 14, 6}));
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].dow, static_cast<int>(i / 24));
        EXPECT_EQ(grid[i].hour, static_cast<int>(i % 24));
    }
    EXPECT_EQ(StatsSeries::rhythmPeak(grid), 6);
    // Three cells share the peak of 6; the first in grid order wins, not the first in the input.
    EXPECT_EQ(StatsSeries::rhythmPeakCell(grid), (RhythmCell{1, 20, 6}));
    EXPECT_EQ(StatsSeries::rhythmPeak({{0, 0, 3}, {0, 1, 8}}), 8);
    EXPECT_EQ(StatsSeries::rhythmPeak({{0, 0, -3}}), 1);
}

TEST(StatsSeries, rankProgress) {
    const Rating low{"a", "A", 100, "#000000", "x"};
    const Rating high{"b", "B", 300, "#000000", "y"};
    struct Case { int xp; std::optional<Rating> next; float progress; };
    // 200 lies halfway from 100 to 300, and values outside that range are clamped. With the same
    // rating as next the span is zero; the results 0 at 100 and 1 at 101 fit a span of at least 1.
    const Case cases[] = {
        {200, high, 0.5f}, {50, high, 0.0f}, {400, high, 1.0f}, {100, std::nullopt, 1.0f},
        {100, low, 0.0f},  {101, low, 1.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(StatsSeries::rankProgress(c.xp, low, c.next), c.progress) << c.xp;
    EXPECT_FLOAT_EQ(StatsSeries::rankProgress(200, Rating::current(200), Rating::next(200)), 0.5f);
}
