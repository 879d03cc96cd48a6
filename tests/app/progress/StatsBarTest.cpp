/*
 * Checks the stats bar's colour parsing against accepted and refused texts, then its layout
 * choices for a given width and game state, without showing a window.
 */
#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "app/home/StatsBar.h"
#include "core/domain/Rating.h"

using namespace progresstest;

TEST(StatsBarHex, AcceptsSixDigitsWithOptionalHash) {
    // A sign takes one of the six places: "+ABCDE" reads as 0x0ABCDE, hence (0x0A, 0xBC, 0xDE).
    // "#-00000" passes because its value is zero, while "-12345" is negative and gives no colour.
    struct Case {
        const char* text;
        std::optional<QColor> colour;
    } cases[] = {
        {"#A89878", QColor(0xA8, 0x98, 0x78)}, {"a89878", QColor(0xA8, 0x98, 0x78)},
        {"+ABCDE", QColor(0x0A, 0xBC, 0xDE)},  {"#-00000", QColor(0, 0, 0)},
        {"#FFF", std::nullopt},                {"#FFA89878", std::nullopt},
        {"##A89878", std::nullopt},            {"#", std::nullopt},
        {"", std::nullopt},                    {"#A8987G", std::nullopt},
        {"-12345", std::nullopt},              {"#A8 878", std::nullopt},
        // digits of other scripts are no hex digits
        {"#A8987٣", std::nullopt},        {"ＡＢＣＤＥＦ", std::nullopt},
        {"#١٢٣٤٥٦", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StatsBar::colorFromHex(c.text), c.colour) << c.text;
    // A rating whose colour text does not parse fails here, named by its id.
    for (const auto& r : palomir::trainer::domain::Rating::ALL())
        EXPECT_TRUE(StatsBar::colorFromHex(QString::fromStdString(r.colorHex))) << r.id;
}

TEST(StatsBarLayout, NarrowBarDropsTheFlightTimeLabel) {
    GameState s;
    // Must stay below the top rank, since the height comparison further down needs a bar that
    // still shows progress.
    s.totalXp = 125;
    StatsBar bar(s, [] { return std::string("EN"); });
    EXPECT_TRUE(bar.headlineWithLabel(900));
    EXPECT_FALSE(bar.headlineWithLabel(260));
    // At the top rank there is neither progress nor a to-go line, so the bar is lower.
    GameState top;
    top.totalXp = 2500;
    EXPECT_LT(StatsBar::heightFor(top), StatsBar::heightFor(s));
    EXPECT_FALSE(StatsBar::rankProgress(top));
}
