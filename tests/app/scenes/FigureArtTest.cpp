/*
 * Checks drawn figures by sampling single pixels, comparing whole images and reading frame sizes,
 * and checks the plain functions behind motion and rank badges by value. The tests build a canvas
 * from a figure, `at` renders it and reads one view-box point, and `near` compares the colour with
 * a small tolerance. `themeWithPaper` supplies a known paper colour for figures that take a theme.
 * Sample points are tied to the artwork, so moving a shape can mean choosing a new point.
 */
#include <gtest/gtest.h>

#include "app/scenes/AircraftScenes.h"
#include "app/scenes/AirportBuildings.h"
#include "app/scenes/DrifterAircraft.h"
#include "app/scenes/DrifterBirdsClouds.h"
#include "app/scenes/NightIcons.h"
#include "app/scenes/PilotFigures.h"
#include "app/scenes/RatingBadgeView.h"

using namespace brevanto::app;

namespace {
// Colour at a view-box point of a figure drawn at scale 4 (sx = sy = 4 where the ratio matches).
QColor at(const VbCanvas& c, double x, double y) {
    // Renders the whole figure again for every sample, so the draw function and whatever it
    // captures must still be alive here.
    const QImage img = c.toImage();
    // Each axis is scaled on its own and cut down to a whole pixel. For a 400 by 400 frame over a
    // 100 by 100 box, the point (43, 87) reads pixel (172, 348).
    return img.pixelColor(int(x * c.width / c.viewBoxW), int(y * c.height / c.viewBoxH));
}
// Compares the four channels separately, alpha included, so a half-transparent pixel doesn't pass
// for an opaque one of the same colour.
bool near(QColor a, QColor b, int tol = 4) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}
PalomirThemeColors themeWithPaper(QRgb paper) {
    PalomirThemeColors t = PalomirThemeColors::cirrus();
    // Forces full alpha, so callers give only the colour: 0xF0E0C0 becomes 0xFFF0E0C0.
    t.tokens.artPaper = 0xFF000000 | paper;
    return t;
}
}  // namespace

// One sample per figure, at a spot that shows a colour typical of it. Figures that take a theme
// get white paper, so the expected values don't depend on the paper of the stock theme.
TEST(FigureArt, DefiningColoursAtKnownPoints) {
    const auto white = themeWithPaper(0xFFFFFF);
    struct Case {
        const char* what;
        VbCanvas canvas;
        double x, y;
        QColor expected;
    } cases[] = {
        {"condor head", CondorView{800}.canvas(), 100, 24, rgb(0.91, 0.29, 0.157)},
        {"golden eagle head", EagleView{480, EagleVariant::golden}.canvas(), 83, 34, rgb(0.847, 0.627, 0.22)},
        {"blue sparrow belly", SparrowView{320, SparrowVariant::blue}.canvas(), 38, 43, rgb(0.784, 0.847, 0.941)},
        {"ruby hummingbird bill", HummingbirdView{320, HummingbirdVariant::ruby}.canvas(), 60, 30, Qt::black},
        {"thunder bolt", ThunderView{640}.canvas(), 78, 114, rgb(1, 0.91, 0.282)},
        {"sunset puff", CloudPuffView{560, CloudFlavor::sunset}.canvas(white), 70, 40, rgb(1, 0.878, 0.722)},
        {"yellow cessna body", CessnaView{400, CessnaVariant::yellow}.canvas(white), 50, 18.5, rgb(1, 0.847, 0.282)},
        {"biplane roundel", BiplaneView{400}.canvas(), 58, 32, rgb(0.784, 0.627, 0.157)},
        {"ocean paraglider canopy", ParagliderView{400, ParagliderFlavor::ocean}.canvas(), 50, 8.5,
         rgb(0.478, 0.784, 0.894)},
        {"ocean paraglider band", ParagliderView{400, ParagliderFlavor::ocean}.canvas(), 50, 13,
         rgb(0.141, 0.365, 0.663)},
        {"stealth nav light", StealthFighterView{560}.canvas(), 132, 37, rgb(0.275, 0.878, 0.549)},
        {"captain glasses over skin", CaptainView{280}.canvas(), 32, 33.5, rgb(0.127, 0.099, 0.071)},
        {"terminal door", TerminalView{880}.canvas(), 104, 95, rgb(1, 0.863, 0.314)},
        {"hangar door opening", HangarView{800}.canvas(), 90, 104, rgb(0.227, 0.094, 0.031)},
    };
    for (const Case& c : cases) {
        // A mismatch is reported with the row's name and the colour found, alpha first, and the
        // loop goes on to the remaining rows.
        const QColor got = at(c.canvas, c.x, c.y);
        // Figures drawn with opacity land premultiplied; compare opaque ones exactly.
        EXPECT_TRUE(near(got, c.expected)) << c.what << ": " << got.name(QColor::HexArgb).toStdString();
    }
}

// Cream paper makes the difference visible: a part that follows the theme turns cream, while one
// with a colour of its own stays as it was.
TEST(FigureArt, PaperFollowsTheThemeOnlyWhereItShould) {
    const auto cream = themeWithPaper(0xF0E0C0);
    EXPECT_TRUE(near(at(CloudPuffView{560, CloudFlavor::white}.canvas(cream), 70, 40), QColor(0xF0E0C0)));
    // The puff draws pink exactly like white, and the wisp below does the same with sunset. The
    // extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_TRUE((CloudPuffView{560, CloudFlavor::pink}.canvas(cream).toImage() ==
                 CloudPuffView{560, CloudFlavor::white}.canvas(cream).toImage()));
    EXPECT_TRUE((CloudWispView{480, CloudFlavor::sunset}.canvas(cream).toImage() ==
                 CloudWispView{480, CloudFlavor::white}.canvas(cream).toImage()));
    // Pink is a flavour the wisp does draw in its own colour, whatever the paper.
    EXPECT_TRUE(near(at(CloudWispView{480, CloudFlavor::pink}.canvas(cream), 40, 26), rgb(0.98, 0.847, 0.878)));
    EXPECT_TRUE(near(at(JetView{720}.canvas(cream), 9.5, 24), QColor(0xF0E0C0)));
    EXPECT_TRUE(near(at(CessnaView{400, CessnaVariant::red}.canvas(cream), 30, 33), QColor(0xF0E0C0)));
}

TEST(FigureArt, FrameHeightsFollowTheirRatios) {
    EXPECT_DOUBLE_EQ(ElectraView{96}.canvas().height, 96 * 0.43);
    EXPECT_DOUBLE_EQ(DiamondView{68}.canvas().height, 40.8);
    CommsTowerView comms;
    comms.size = 110;
    EXPECT_DOUBLE_EQ(comms.canvasAt(0).height, 275);
    EXPECT_DOUBLE_EQ(TerminalView{260}.canvas().height, 130);
    EXPECT_DOUBLE_EQ(FlyingWingView{100}.canvas().height, 28);
}

TEST(AirportBuildings, GatedViewsRestAndMotionFollowsTheDate) {
    WindSockView sock;
    sock.size = 400;
    // Gated: the sock points straight right, tip stripe at (90, 40).
    EXPECT_TRUE(near(at(sock.canvasAt(12345.6), 90, 40), rgb(1, 0.91, 0.314)));
    // Calm motion runs at a third of the clock, so 300 becomes 100. With true as the last argument
    // time stays at 0, even for lively motion.
    EXPECT_DOUBLE_EQ(motionTime(300, BackgroundMotion::calm, false), 100);
    EXPECT_DOUBLE_EQ(motionTime(300, BackgroundMotion::lively, true), 0);
    // Both values fit one turn in 6 seconds: 1.5 / 6 × 360 = 90, and a full turn wraps to 0
    // instead of reaching 360.
    EXPECT_DOUBLE_EQ(RadarView::sweepDegrees(6), 0);
    EXPECT_DOUBLE_EQ(RadarView::sweepDegrees(1.5), 90);
    const auto p = CommsTowerView::arcStrengths(0.3);
    // The four arcs pulse in two pairs, 0 with 2 and 1 with 3.
    EXPECT_DOUBLE_EQ(p[0], p[2]);
    EXPECT_DOUBLE_EQ(p[1], p[3]);
    EXPECT_NEAR(p[0] + p[1], 1.0, 1e-12);  // left and right pulse in turn
    ControlTowerView unlit;
    unlit.size = 400;
    unlit.backgroundMotion = BackgroundMotion::lively;
    // An unlit tower keeps its beacon at full opacity although lively motion is on.
    EXPECT_DOUBLE_EQ(unlit.beaconOpacity(0.3), 1);
    EXPECT_TRUE(near(at(unlit.canvasAt(1), 45, 40), rgb(0.353, 0.416, 0.541)));
    // A copy that differs only in `lit`, so the new colour at the same point and time can come
    // only from that flag.
    ControlTowerView lit = unlit;
    lit.lit = true;
    EXPECT_TRUE(near(at(lit.canvasAt(1), 45, 40), rgb(1, 0.863, 0.314)));
    // Radar in motion: a quarter turn at 1.5 s puts the dish upright, leaving its resting tip empty.
    RadarView radar;
    radar.size = 480;
    // Motion is not switched on yet, so a clock of 100 must change nothing. At 6 seconds a turn it
    // would otherwise stand at 240 degrees and the tip would have left this point.
    EXPECT_TRUE(near(at(radar.canvasAt(100), 27, 60), rgb(0.973, 0.957, 0.91)));
    radar.backgroundMotion = BackgroundMotion::lively;
    EXPECT_EQ(at(radar.canvasAt(1.5), 27, 60).alpha(), 0);
}

// Pins the row of each rank id. An unknown id such as "nope" doesn't fail but gets the same shape
// as "student".
TEST(RatingBadge, RankTableAndColourParsing) {
    struct Case { const char* id; int leaves, rings; bool beaded, ghost; double starR; BadgeCrown crown; } cases[] = {
        {"solo", 5, 0, false, false, 12, BadgeCrown::none}, {"ppl", 6, 0, false, false, 14, BadgeCrown::none},
        {"night", 6, 1, false, false, 13, BadgeCrown::bar}, {"ifr", 7, 1, false, false, 13, BadgeCrown::bar},
        {"cpl", 7, 2, false, true, 14, BadgeCrown::bar},    {"atpl", 8, 2, true, true, 15, BadgeCrown::scroll},
        {"student", 4, 0, false, false, 11, BadgeCrown::none}, {"nope", 4, 0, false, false, 11, BadgeCrown::none},
    };
    for (const Case& c : cases) {
        const RankSpec s = RankSpec::forId(c.id);
        EXPECT_EQ(s.leaves, c.leaves) << c.id;
        EXPECT_EQ(s.rings, c.rings) << c.id;
        EXPECT_EQ(s.beaded, c.beaded) << c.id;
        EXPECT_EQ(s.ghostStar, c.ghost) << c.id;
        EXPECT_DOUBLE_EQ(s.starR, c.starR) << c.id;
        EXPECT_EQ(s.crown, c.crown) << c.id;
    }
    EXPECT_EQ(RankSpec::forId("nope").colorHex, "#8A8A8A");
    // The result is opaque ARGB; the leading # is optional and letter case doesn't matter. A wrong
    // length or a digit that isn't hexadecimal gives the same grey as an unknown rank.
    EXPECT_EQ(RankMetal::parse("#CD7F32"), 0xFFCD7F32);
    EXPECT_EQ(RankMetal::parse("cd7f32"), 0xFFCD7F32);
    EXPECT_EQ(RankMetal::parse("#ABC"), 0xFF8A8A8A);
    EXPECT_EQ(RankMetal::parse("#12345G"), 0xFF8A8A8A);
}

TEST(RatingBadge, StarRingAndTint) {
    // Star centre is light metal; with a tint, light equals the tint.
    const VbCanvas tinted = RatingBadgeView::canvas("atpl", 400, QColor(Qt::blue));
    // The star is centred at (50, 52), which is why the ring of radius 20 is sampled below at y =
    // 52 + 20 = 72.
    EXPECT_TRUE(near(at(tinted, 50, 52), QColor(Qt::blue)));
    // Inner ring at radius 20 exists only from one ring up.
    const VbCanvas ppl = RatingBadgeView::canvas("ppl", 400, std::nullopt);
    const VbCanvas night = RatingBadgeView::canvas("night", 400, std::nullopt);
    // By the rank table "ppl" has no ring and "night" has one, so only the second may have paint
    // here.
    EXPECT_EQ(at(ppl, 50, 72).alpha(), 0);
    EXPECT_GT(at(night, 50, 72).alpha(), 200);
    // A single leaf sits at the bottom of the branch.
    const RankMetal m = RankMetal::fromTint(Qt::red);
    // The lambda refers to `m` and runs only when `at` renders the canvas, so `m` has to outlive
    // `one`.
    VbCanvas one{400, 400, 100, 100, [&](Vb& v) { RatingBadgeView::drawBranch(v, m, 1, false); }};
    EXPECT_GT(at(one, 43, 87).alpha(), 0);
}
