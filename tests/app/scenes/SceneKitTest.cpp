/*
 * Tests the two building blocks under the scenes: the random generator, against fixed outputs and
 * formulas worked out again here, and the canvas, by drawing simple shapes and reading pixels
 * inside and outside their edges. Seeded generators must repeat exactly, while unseeded ones are
 * held only to their ranges.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "app/scenes/SceneRandom.h"
#include "app/scenes/VbCanvas.h"

using namespace brevanto::app;

namespace {
QColor px(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
bool near(QColor a, QColor b, int tol = 3) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}
}  // namespace

TEST(SceneRandom, SeededSequenceIsSplitMix64) {
    // Fixed outputs catch a changed algorithm, which the comparison of two equal seeds below would
    // miss.
    SceneRandom r(0);
    EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(r.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(r.next(), 0x06C45D188009454FULL);
    SceneRandom a(42), b(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(SceneRandom, DrawsFollowTheStandardOperations) {
    // double: top 53 bits of the 128-bit product with 2^53 + 1.
    SceneRandom r(0), ref(0);
    // `ref` has the same seed as `r`, so this is the raw number that nextDouble will use up.
    const std::uint64_t raw = ref.next();
    // The high 64 bits run from 0 to 2^53 inclusive, so both ends of the range can be reached. A
    // raw value of 2^63 gives 2^52, a factor of 0.5 and thus 0.35.
    const unsigned __int128 m = (unsigned __int128)raw * ((1ULL << 53) + 1);
    const double expected = 0.05 + 0.6 * (double(std::uint64_t(m >> 64)) * 0x1p-53);
    EXPECT_DOUBLE_EQ(r.nextDouble(0.05, 0.65), expected);
    // Boolean: bit 17 clear means true.
    SceneRandom b(7), braw(7);
    // Each boolean must use exactly one raw number, or the two generators would fall out of step.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.nextBool(), ((braw.next() >> 17) & 1) == 0);
}

TEST(SceneRandom, UnseededStaysInRangeAndDiffers) {
    SceneRandom a, b;
    EXPECT_FALSE(a.state.has_value());
    EXPECT_NE(a.next(), b.next());
    for (int i = 0; i < 2000; ++i) {
        const double d = a.nextDouble(0.05, 0.65);
        ASSERT_GE(d, 0.05);
        ASSERT_LE(d, 0.65);
        // Both limits are allowed results, 80 included.
        const auto k = a.nextInt(0, 80);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 80);
    }
}

TEST(VbCanvas, ScalesEachAxisAndCirclesUseHorizontalScale) {
    // 100 × 64 box in a frame twice as wide: sx = 2 × sy.
    Vb seen;
    VbCanvas c{200, 64, 100, 64, [&](Vb& v) {
        seen = v;
        vb::fill(v, vb::rect(10, 10, 10, 10), Qt::red);
        vb::circle(v, 70, 32, 10, Qt::blue);
    }};
    const QImage img = c.toImage();
    EXPECT_DOUBLE_EQ(seen.sx, 2);
    EXPECT_DOUBLE_EQ(seen.sy, 1);
    // The square covers 20 to 40 across and 10 to 20 down, so x = 30 lies inside and x = 45 beyond
    // it.
    EXPECT_TRUE(near(px(img, 30, 15), Qt::red));
    EXPECT_EQ(px(img, 45, 15).alpha(), 0);
    // The circle is 40 points high (radius × sx), not 20.
    EXPECT_TRUE(near(px(img, 140, 32 + 17), Qt::blue));
    EXPECT_TRUE(near(px(img, 140 - 17, 32), Qt::blue));
}

TEST(VbCanvas, NonZeroFillStrokeWidthAndClearFill) {
    VbCanvas c{100, 100, 50, 50, [](Vb& v) {
        QPainterPath twice;  // two overlapping squares, same direction: non-zero keeps the overlap
        twice.addRect(5, 5, 20, 20);
        twice.addRect(10, 10, 20, 20);
        vb::fill(v, twice, Qt::green);
        // Outline only: clear fill, width 2 units = 4 points.
        vb::paint(v, vb::rect(35, 5, 10, 10), Qt::transparent, Qt::black, 2);
    }};
    // At 2 pixels per unit the squares overlap from 20 to 50, so (40, 40) would be a hole under
    // the odd-even rule.
    const QImage img = c.toImage();
    EXPECT_TRUE(near(px(img, 40, 40), Qt::green));
    EXPECT_EQ(px(img, 80, 20).alpha(), 0);  // inside the outline
    // The outline is centred on the edge at x = 70 and covers 68 to 72, so 74 must be clear.
    EXPECT_TRUE(near(px(img, 70, 20), Qt::black));
    EXPECT_TRUE(near(px(img, 71, 20), Qt::black));
    EXPECT_EQ(px(img, 74, 20).alpha(), 0);
}

// A frame without width must skip the draw function altogether, even though its height is 40.
TEST(VbCanvas, ZeroSizeDrawsNothing) {
    bool called = false;
    VbCanvas c{0, 40, 10, 10, [&](Vb&) { called = true; }};
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    c.render(p);
    EXPECT_FALSE(called);
}
