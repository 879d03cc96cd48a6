/*
 * Checks the numbers and texts the charts compute, without painting anything. Sizes are passed in
 * as arguments, so the expected bars, lines, cells and fills can be worked out by hand from a
 * width and a height. Many cases sit at the edges: no data, gaps, rounding beyond the whole, and
 * values that are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/design/Charts.h"

using namespace brevanto::app;

namespace {

// The chart takes plain numbers or a struct with this field, from which it reads the count.
struct Day {
    int answered;
};

TEST(BarLineChart, ScaleSlotsAndBars) {
    // maxValue: 1 for no points or a top below 2.
    EXPECT_EQ(QVBarLineChart(std::vector<int>{}, {}, 140).maxValue(), 1);
    EXPECT_EQ(QVBarLineChart(std::vector<int>{0, 1, 0}, {}, 140).maxValue(), 1);
    EXPECT_EQ(QVBarLineChart(std::vector<Day>{{3}, {7}}, {}, 140).maxValue(), 7);

    QVBarLineChart zeros(std::vector<int>(30, 0), {}, 140);
    for (int i : {0, 29}) {
        // A day without answers still gets a bar one unit high, drawn faintly, so its slot stays
        // visible.
        EXPECT_DOUBLE_EQ(zeros.barRect(i, 600, 140).height(), 1);
        EXPECT_DOUBLE_EQ(zeros.barOpacity(i), 0.12);
    }

    QVBarLineChart month(std::vector<int>(30, 5), {}, 140);
    EXPECT_DOUBLE_EQ(month.slotWidth(600), 20);
    // The slot is 600 / 30 = 20 wide and the bar takes 62 % of it, 12.4. Bar 2 starts at 2 * 20 =
    // 40 plus half of the remaining 7.6, which is 3.8.
    const QRectF b = month.barRect(2, 600, 140);
    EXPECT_NEAR(b.width(), 12.4, 1e-9);
    EXPECT_NEAR(b.left(), 40 + 3.8, 1e-9);
    EXPECT_DOUBLE_EQ(b.bottom(), 140);

    // With 300 points a slot is only 2 wide. At 62 % the bar would be 1.24, but it is kept at 2
    // and fills the slot.
    QVBarLineChart long_(std::vector<int>(300, 1), {}, 140);
    EXPECT_DOUBLE_EQ(long_.slotWidth(600), 2);
    EXPECT_DOUBLE_EQ(long_.barRect(0, 600, 140).width(), 2);

    std::vector<int> ten(5, 0);
    ten[0] = 10;
    ten[1] = 1;
    // One tenth of the top value gives one tenth of the height: 140 / 10 = 14.
    EXPECT_DOUBLE_EQ(QVBarLineChart(ten, {}, 140).barRect(1, 600, 140).height(), 14);
    std::vector<int> big{200, 1};
    EXPECT_DOUBLE_EQ(QVBarLineChart(big, {}, 140).barRect(1, 600, 140).height(), 2);  // 0.7 raised to 2
}

TEST(BarLineChart, LineBreaksAtGapsAndUsesTheBarSpacing) {
    // Four bars over 400 make slots of 100 with centres at 50, 150, 250 and 350. The line uses
    // those centres, so the third and fourth values land at 250 and 350. Height counts from the
    // top: 0.8 lies at 100 - 80 = 20.
    QVBarLineChart chart(std::vector<int>(4, 1), {0.5f, std::nullopt, 0.8f, 0.9f}, 100);
    const QPainterPath path = chart.linePath(400, 100);
    // The lone first point starts a sub-path that the next one replaces: nothing visible.
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_NEAR(path.elementAt(0).x, 250, 1e-4);
    EXPECT_NEAR(path.elementAt(0).y, 20, 1e-4);
    EXPECT_TRUE(path.elementAt(1).isLineTo());
    EXPECT_NEAR(path.elementAt(1).x, 350, 1e-4);
    EXPECT_NEAR(path.elementAt(1).y, 10, 1e-4);

    // No points: the line spreads over the full width as one slot.
    QVBarLineChart noBars(std::vector<int>{}, {0.5f, 0.5f}, 100);
    const QPainterPath p2 = noBars.linePath(400, 100);
    // The single slot is 400 wide, so the first point sits at 200 and the second one slot further,
    // at 600, past the right edge.
    EXPECT_EQ(p2.elementAt(1).x, 400 + 200);
}

TEST(Donut, CumulativeSegmentsCapOnlyTheEnd) {
    QVDonut halves({{0.5, Qt::red, "a"}, {0.5, Qt::blue, "b"}}, 132, 22);
    const auto s = halves.cumulative();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s[0].start, 0);
    EXPECT_DOUBLE_EQ(s[0].end, 0.5);
    EXPECT_DOUBLE_EQ(s[1].start, 0.5);
    EXPECT_DOUBLE_EQ(s[1].end, 1);

    // The first two shares add up to 1.0000001. Ends are capped at 1, but the next start keeps the
    // uncapped sum, so the third segment starts after its own end.
    QVDonut rounding({{0.6, Qt::red, ""}, {0.4000001, Qt::blue, ""}, {0.2, Qt::green, ""}}, 132, 22);
    const auto r = rounding.cumulative();
    EXPECT_DOUBLE_EQ(r[1].end, 1);  // ends exactly at 12 o'clock
    EXPECT_GT(r[2].start, 1);       // starts beyond the circle: not visible
    EXPECT_DOUBLE_EQ(r[2].end, 1);

    EXPECT_TRUE(QVDonut({}, 132, 22).cumulative().empty());
    QVDonut d({}, 132, 22);
    EXPECT_EQ(d.ringFrame().size(), QSizeF(132, 132));
}

TEST(PairedBars, PercentCutsTowardZero) {
    struct Case {
        float own;
        const char* text;
    };
    // Cutting instead of rounding turns 72.5 into 72 and 99.9 into 99, so an almost full value
    // does not read as 100. Values that are not finite show a dash.
    for (const Case c : {Case{0.725f, "72 %"}, Case{0.0f, "0 %"}, Case{1.0f, "100 %"}, Case{0.999f, "99 %"},
                         Case{std::numeric_limits<float>::quiet_NaN(), "– %"},
                         Case{std::numeric_limits<float>::infinity(), "– %"}})
        EXPECT_EQ(QVPairedBars::percentText(c.own), QString::fromUtf8(c.text)) << c.own;
}

TEST(RhythmGrid, ValuesOpacitiesAndLabels) {
    struct Cell {
        int dow, hour, answered;
    };
    QVRhythmGrid grid(std::vector<Cell>{{1, 8, 1}, {1, 9, 4}, {1, 8, 3}}, 4, QStringList{"Su", "Mo"});
    // The list holds two cells for day 1, hour 8. The result is 1, neither the later 3 nor the sum
    // 4.
    EXPECT_EQ(grid.value(1, 8), 1);  // first matching cell counts
    EXPECT_EQ(grid.value(2, 8), 0);
    // The values fit a base of 0.25 plus 0.75 times the share of the maximum: 0.25 + 0.75 * 1 / 4
    // = 0.4375. An empty cell gets 0, not the base.
    EXPECT_DOUBLE_EQ(grid.cellOpacity(1, 8), 0.4375);
    EXPECT_DOUBLE_EQ(grid.cellOpacity(1, 9), 1.0);
    EXPECT_DOUBLE_EQ(grid.cellOpacity(0, 0), 0.0);
    EXPECT_EQ(grid.dayLabel(1), "Mo");
    // Only two labels were given, so a day past the list yields an empty text.
    EXPECT_EQ(grid.dayLabel(2), "");
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        if (!QVRhythmGrid::hourLabel(h).isEmpty()) hours << QVRhythmGrid::hourLabel(h);
    EXPECT_EQ(hours, (QStringList{"0", "6", "12", "18"}));
    // 24 cells and 24 gaps of 3 share what the 22-pt label leaves.
    const QRectF first = grid.cellRect(0, 0, 358), last = grid.cellRect(0, 23, 358);
    // (358 - 22) / 24 = 14 per column, of which 3 are gap and 11 cell. The gap comes first, so
    // cell 0 starts at 22 + 3 = 25 and cell 23 ends at 25 + 23 * 14 + 11 = 358. Rows use the same
    // step of 14 but start at 0.
    EXPECT_DOUBLE_EQ(first.width(), 11);
    EXPECT_DOUBLE_EQ(first.left(), 25);
    EXPECT_DOUBLE_EQ(last.right(), 358);
    EXPECT_DOUBLE_EQ(grid.cellRect(6, 0, 358).top(), 6 * 14);
}

TEST(RankProgress, FillAndCaption) {
    QVRankProgress start(0, "Student", QString("Private"));
    EXPECT_DOUBLE_EQ(start.fillRect(300).width(), 0);
    EXPECT_EQ(start.nextCaption(), QString::fromUtf8("→ Private"));
    // The highest rank has no next one, so the caption is empty instead of a bare arrow.
    QVRankProgress top(1, "Captain", std::nullopt);
    EXPECT_DOUBLE_EQ(top.fillRect(300).width(), 300);
    EXPECT_TRUE(top.nextCaption().isEmpty());
}

}  // namespace
