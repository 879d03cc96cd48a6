/*
 * Checks a layout that puts children side by side and breaks into rows, first as a table of
 * offered widths and expected totals, then as exact frames. The second test repeats the last case
 * of the table, so that the height reported and the space the frames fill are held to the same
 * answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/schools/FlowRow.h"

using brevanto::app::FlowRow;

TEST(FlowRow, SizeThatFitsTable) {
    struct Case {
        std::vector<QSizeF> sizes;
        std::optional<qreal> width;
        QSizeF expected;
    };
    const qreal inf = std::numeric_limits<qreal>::infinity();
    // The last case in numbers: 30 + 8 + 30 + 8 + 30 = 106 fits into 110, a fourth child does not,
    // so the height is 30 + 8 + 20 = 58.
    const Case cases[] = {
        {{}, std::nullopt, {0, 0}},
        {{}, 100.0, {100, 0}},
        {{{150, 20}}, 100.0, {100, 20}},                         // wider than the row: still one row
        {{{10, 20}, {10, 30}, {10, 25}}, 0.0, {0, 20 + 8 + 30 + 8 + 25}},
        {{{40, 20}, {40, 20}}, 88.0, {88, 20}},                  // exactly the width fits
        {{{40, 20}, {40, 20}}, std::nullopt, {96, 20}},          // n × spacing
        {{{40, 20}, {40, 20}}, inf, {inf, 20}},
        {{{30, 20}, {30, 30}, {30, 20}, {30, 20}}, 110.0, {110, 58}},
    };
    for (const auto& c : cases) {
        const QSizeF s = FlowRow::sizeThatFits(c.sizes, c.width, 8);
        // Compared side by side, since == on QSizeF is fuzzy.
        EXPECT_EQ(s.width(), c.expected.width());
        EXPECT_EQ(s.height(), c.expected.height());
    }
}

TEST(FlowRow, PlaceMatchesSizeAndBreaksRows) {
    const std::vector<QSizeF> sizes{{30, 20}, {30, 30}, {30, 20}, {30, 20}};
    const auto frames = FlowRow::place(sizes, QRectF(5, 7, 110, 500), 8);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], QRectF(5, 7, 30, 20));
    EXPECT_EQ(frames[1], QRectF(43, 7, 30, 30));
    EXPECT_EQ(frames[2], QRectF(81, 7, 30, 20));
    EXPECT_EQ(frames[3], QRectF(5, 7 + 38, 30, 20));
    // The rectangle starts at y = 7, so the filled height is 65 - 7 = 58.
    const qreal filled = frames.back().bottom() - 7;
    EXPECT_EQ(filled, FlowRow::sizeThatFits(sizes, 110, 8).height());
    // A first child wider than the row keeps its width.
    const auto wide = FlowRow::place({{200, 10}}, QRectF(0, 0, 50, 50), 8);
    EXPECT_EQ(wide[0], QRectF(0, 0, 200, 10));
}
