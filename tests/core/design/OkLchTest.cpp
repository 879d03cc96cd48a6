/*
 * Pins the conversion from lightness, chroma and hue to packed ARGB, and the lightness shift built
 * on that colour space, to exact golden values. Two parameterised suites feed tables of inputs
 * through one comparison each, and single tests cover alpha and not-a-number input. Comparison is
 * exact, so a change in rounding or in the gamut steps shows up as a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "core/design/OkLch.h"

using palomir::trainer::design::Argb;
using palomir::trainer::design::OkLch;

namespace {

struct ColorCase {
    double L, c, h;
    Argb expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print a case, so
// a failure names its inputs instead of dumping bytes.
void PrintTo(const ColorCase& p, std::ostream* os) { *os << "L" << p.L << "_c" << p.c << "_h" << p.h; }

class OkLchColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(OkLchColor, MatchesGoldenValue) {
    const auto& p = GetParam();
    EXPECT_EQ(OkLch::color(p.L, p.c, p.h), p.expected) << std::hex << OkLch::color(p.L, p.c, p.h);
}

// With zero chroma the hue has no effect: hue 0 and hue 217 both give black at lightness 0, and
// 0.7 gives the equal channels 9E9E9E.
INSTANTIATE_TEST_SUITE_P(Golden, OkLchColor,
                         ::testing::Values(ColorCase{0, 0, 0, 0xFF000000}, ColorCase{0, 0, 217, 0xFF000000},
                                           ColorCase{1, 0, 42, 0xFFFFFFFF}, ColorCase{0.7, 0, 123, 0xFF9E9E9E},
                                           // needs ten chroma steps to fit into sRGB
                                           ColorCase{0.745, 0.15, 270, 0xFF8CA7FF},
                                           ColorCase{0.5, 0.5, 30, 0xFFBA0D01},
                                           // lightness out of range: chroma runs out, then clipped
                                           ColorCase{1.2, 0.1, 0, 0xFFFFFFFF}, ColorCase{-0.3, 0.1, 0, 0xFF000000},
                                           // negative chroma acts as the opposite hue
                                           ColorCase{0.5, -0.1, 0, 0xFF007565},
                                           // hue is periodic
                                           ColorCase{0.745, 0.15, 270 + 720, 0xFF8CA7FF}));

TEST(OkLchAlpha, OnlyLowEightBitsCount) {
    // The mask drops the default opaque alpha, so the checks below can put their own alpha on the
    // same colour.
    const Argb rgb = OkLch::color(0.7, 0, 123) & 0xFFFFFF;
    EXPECT_EQ(OkLch::color(0.7, 0, 123, 0x80), 0x80000000 | rgb);
    // -1 has all its bits set, so its low eight are 0xFF and the colour is opaque. 256 has none of
    // them set, so the alpha is 0 and only rgb remains.
    EXPECT_EQ(OkLch::color(0.7, 0, 123, -1), 0xFF000000 | rgb);
    EXPECT_EQ(OkLch::color(0.7, 0, 123, 256), rgb);
    // An opaque colour has bit 31 set and would be negative in a signed 32-bit integer. Argb has
    // to hold it as a positive number.
    EXPECT_GE(OkLch::color(0.7, 0, 123, -1), 0);
}

TEST(OkLchNotANumber, ChannelsBecomeZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The alpha is not computed from the lightness, so it stays opaque while the three channels
    // fall to zero.
    EXPECT_EQ(OkLch::color(nan, 0.1, 0), 0xFF000000);
}

struct ShiftCase {
    Argb in;
    double dl;
    Argb expected;
};

void PrintTo(const ShiftCase& p, std::ostream* os) { *os << std::hex << p.in << "_by_" << std::dec << p.dl; }

class OkLchShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(OkLchShift, MatchesGoldenValue) {
    const auto& p = GetParam();
    EXPECT_EQ(OkLch::shiftLightness(p.in, p.dl), p.expected) << std::hex << OkLch::shiftLightness(p.in, p.dl);
}

INSTANTIATE_TEST_SUITE_P(Golden, OkLchShift,
                         ::testing::Values(ShiftCase{0xFFF58220, 0, 0xFFF58220}, ShiftCase{0xFFF58220, 0.16, 0xFFFFCCAC},
                                           ShiftCase{0xFFF58220, -0.16, 0xFFB25A05},
                                           ShiftCase{0xFFF58220, -0.34, 0xFF693201},
                                           ShiftCase{0xFFF58220, 1.0, 0xFFFFFFFF},
                                           ShiftCase{0xFFF58220, -1.0, 0xFF000000},
                                           ShiftCase{0x80F58220, 0, 0x80F58220},
                                           ShiftCase{0xFFFFFFFF, -0.5, 0xFF636363}));

}  // namespace
