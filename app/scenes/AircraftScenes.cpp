/*
 * Draws still side views of aircraft as vector pictures. Each canvas() here returns a VbCanvas
 * made of a size in points, a view-box size and a lambda that paints in view-box units, back to
 * front. Later shapes cover the joints of earlier ones, so the order of the calls is part of the
 * picture. The lambdas capture nothing or copied colours, never the view itself, so the canvas of
 * a temporary view, such as the DiamondView in lightAircraft, stays usable.
 */
#include "app/scenes/AircraftScenes.h"

#include "app/design/Theme.h"
#include "app/scenes/DrifterAircraft.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;

// 0.43 is close to 60 / 140, so the view box keeps its proportions: a size of 280 gives a height
// of 120.4 against an exact 120.
VbCanvas ElectraView::canvas() const {
    return {size, size * 0.43, 140, 60, [](Vb& v) {
        const QColor M = rgb(0.596, 0.627, 0.667), L = rgb(0.808, 0.831, 0.855), D = rgb(0.165, 0.184, 0.22),
                     O = rgb(0.878, 0.416, 0.157), B = rgb(0.165, 0.29, 0.478), G = rgb(0.227, 0.227, 0.271);
        // The far fin and the tailplane come before the fuselage, which hides where they join it;
        // the near fin is painted after it.
        fill(v, ellipse(8.5, 12.5, 9, 15), M);
        paint(v, polygon({P(8, 26.5), P(34, 25), P(37, 28.5), P(10, 30)}), L, D, 1);
        QPainterPath body;
        body.moveTo(12, 24.5);
        body.quadTo(30, 21, 56, 21);
        body.lineTo(94, 21.5);
        body.quadTo(122, 22, 128, 30);
        body.quadTo(124, 36.5, 96, 36.5);
        body.lineTo(30, 34.5);
        body.quadTo(18, 33, 12, 28);
        body.closeSubpath();
        paint(v, body, L, D, 1.2);
        fill(v, rect(40, 22.6, 50, 1), rgb(1, 1, 1, 0.5));
        fill(v, rect(28, 31.8, 86, 1.3), O);
        fill(v, polygon({P(97, 22), P(105, 24), P(103, 26.5), P(96, 25.5)}), B);
        for (double x : {50.0, 57.5, 65.0, 72.5, 80.0, 87.5}) circle(v, x, 26.5, 1.5, B);
        paint(v, ellipse(13, 14, 10, 17), L, D, 1);
        stroke(v, line(P(16.5, 15.5), P(16.5, 29.5)), D, 0.7);
        fill(v, rect(14.5, 20, 7, 1.2), O);
        // Far engine, then wing, then near engine: the wing has to cover the lower part of the
        // first nacelle and lie under the second.
        fill(v, ellipse(59.5, 27.9, 21, 9.2), M);
        circle(v, 79, 32.5, 3.3, G);
        // The propeller disc shares its centre with the hub painted next: 80.4 + 2.2 / 2 and 25.5
        // + 14 / 2 give (81.5, 32.5).
        fill(v, ellipse(80.4, 25.5, 2.2, 14), rgb(0, 0, 0, 0.35));
        circle(v, 81.5, 32.5, 1.4, D);
        paint(v, polygon({P(52, 33.5), P(88, 32), P(94, 36.5), P(56, 38.5)}), L, D, 1.2);
        paint(v, ellipse(78.5, 29.3, 23, 10.4), L, D, 1);
        circle(v, 100, 34.5, 4, G);
        circle(v, 100, 34.5, 1.8, M);
        fill(v, ellipse(101.7, 26, 2.6, 17), rgb(0, 0, 0, 0.4));
        circle(v, 103, 34.5, 1.8, D);
        circle(v, 90, 41.5, 2.8, D);
        circle(v, 24, 33.8, 1.6, D);
    }};
}

VbCanvas DiamondView::canvas() const {
    return {size, size * 0.6, 100, 60, [](Vb& v) {
        const QColor W = Qt::white, N = rgb(0.039, 0.145, 0.22), O = rgb(0.91, 0.353, 0.184),
                     C = rgb(0.541, 0.784, 0.91);
        // Tail surfaces go first, so the fuselage covers the foot of the fin.
        paint(v, polygon({P(2, 9), P(20, 8), P(18, 12), P(4, 13)}), W, N, 1);
        paint(v, polygon({P(24, 28), P(12, 10), P(5, 11), P(13, 28)}), W, N, 1.2);
        fill(v, polygon({P(13, 11.5), P(7, 12.5), P(11, 17)}), O);
        QPainterPath body;
        body.moveTo(10, 26);
        body.lineTo(56, 25);
        body.quadTo(84, 27, 88, 33);
        body.quadTo(84, 38, 56, 36);
        body.lineTo(12, 30);
        body.closeSubpath();
        paint(v, body, W, N, 1.2);
        fill(v, polygon({P(13, 28.6), P(74, 33.4), P(74, 35), P(13, 30.1)}), O);
        QPainterPath canopy;
        canopy.moveTo(44, 26);
        canopy.quadTo(54, 16, 71, 29.5);
        canopy.lineTo(64, 30.5);
        canopy.lineTo(46, 27.5);
        canopy.closeSubpath();
        // Painted over the fuselage so that the canopy hides the hull outline beneath it.
        paint(v, canopy, C, N, 1);
        paint(v, polygon({P(32, 35), P(58, 34), P(64, 38.5), P(37, 39.5)}), W, N, 1.2);
        fill(v, ellipse(88.6, 26, 2.8, 14), withOpacity(N, 0.5));
        circle(v, 88.5, 33, 2, N);
        // The strut runs to 41.5 while the wheel's top is at 44 - 3 = 41, so the wheel covers its
        // end without a gap.
        stroke(v, line(P(48, 38), P(48, 41.5)), N, 1.4);
        circle(v, 48, 44, 3, N);
        stroke(v, line(P(72, 36.5), P(72, 41)), N, 1.4);
        circle(v, 72, 43.5, 2.6, N);
    }};
}

VbCanvas HelicopterView::canvas() const {
    return {size, size * 0.58, 120, 70, [](Vb& v) {
        const QColor N = rgb(0.039, 0.145, 0.22), R = rgb(0.87, 0.29, 0.247), Y = rgb(0.941, 0.753, 0.251),
                     Pe = rgb(0.973, 0.847, 0.722), C = rgb(0.541, 0.784, 0.91);
        // The blurred disc, the blade line and the mast share one axis: 14 + 88 / 2 and 56.5 + 3 /
        // 2 are both 58.
        fill(v, ellipse(14, 10.8, 88, 4.4), rgb(0, 0, 0, 0.3));
        stroke(v, line(P(16, 13), P(100, 13)), withOpacity(N, 0.6), 1);
        fill(v, rect(56.5, 15, 3, 6.5), N);
        paint(v, polygon({P(40, 27), P(8, 24.5), P(8, 27.5), P(40, 33)}), R, N, 1);
        stroke(v, line(P(10, 26.2), P(39, 30.4)), Y, 1.2);
        paint(v, polygon({P(14, 26.5), P(8.5, 13.5), P(13.5, 13.5), P(19, 27.5)}), R, N, 1);
        paint(v, rect(17, 25.5, 9, 2), R, N, 0.8);
        fill(v, ellipse(5.7, 11, 2.6, 14), rgb(0, 0, 0, 0.35));
        circle(v, 7, 18, 1.4, N);
        QPainterPath cabin;
        cabin.moveTo(40, 24);
        cabin.quadTo(50, 17.5, 66, 19.5);
        cabin.quadTo(81, 21, 84, 32);
        cabin.quadTo(84, 42.5, 64, 43);
        cabin.lineTo(46, 43);
        cabin.quadTo(35, 35, 40, 24);
        cabin.closeSubpath();
        paint(v, cabin, R, N, 1.2);
        fill(v, ellipse(47, 35, 30, 7), Pe);
        fill(v, polygon({P(41, 34), P(83, 33), P(83, 34.8), P(41, 35.8)}), Y);
        fill(v, rect(47, 24.5, 9, 8), C);
        QPainterPath screen;
        screen.moveTo(64, 20.5);
        screen.quadTo(78, 22.5, 81.5, 31);
        screen.lineTo(66, 33.5);
        screen.lineTo(61, 32.5);
        screen.closeSubpath();
        paint(v, screen, C, N, 1);
        stroke(v, line(P(50, 43), P(48, 50)), N, 1.5);
        stroke(v, line(P(70, 43), P(72, 50)), N, 1.5);
        stroke(v, line(P(38, 50), P(80, 50)), N, 2);
        stroke(v, line(P(80, 50), P(86, 46.5)), N, 2);
    }};
}

// sunset leaves the switch and shares the final return with values outside the enum. With no
// default case, compilers can warn when a new flavour isn't handled.
ParagliderView::Colors ParagliderView::palette(ParagliderFlavor flavor) {
    switch (flavor) {
        case ParagliderFlavor::ocean: return {rgb(0.478, 0.784, 0.894), rgb(0.141, 0.365, 0.663)};
        case ParagliderFlavor::lime: return {rgb(0.816, 0.894, 0.443), rgb(0.353, 0.604, 0.243)};
        case ParagliderFlavor::sunset: break;
    }
    return {rgb(1, 0.757, 0.322), rgb(0.91, 0.318, 0.208)};
}

VbCanvas ParagliderView::canvas() const {
    const Colors c = palette(flavor);
    return {size, size * 0.8, 100, 80, [c](Vb& v) {
        const QColor N = rgb(0.039, 0.145, 0.22), S = rgb(0.227, 0.165, 0.271), K = rgb(0.973, 0.784, 0.596);
        QPainterPath canopy;
        canopy.moveTo(10, 34);
        canopy.quadTo(16, 7, 50, 6);
        canopy.quadTo(84, 7, 90, 34);
        // Returns along a flatter inner arc, so the closed shape is a crescent. The band below
        // repeats this edge, so change both together.
        canopy.quadTo(79, 15, 50, 16);
        canopy.quadTo(21, 15, 10, 34);
        canopy.closeSubpath();
        paint(v, canopy, c.canopy, N, 1);
        QPainterPath band;
        band.moveTo(10, 34);
        band.quadTo(21, 15, 50, 16);
        band.quadTo(79, 15, 90, 34);
        band.quadTo(80, 10, 50, 10.5);
        band.quadTo(20, 10, 10, 34);
        band.closeSubpath();
        fill(v, band, c.band);
        const QColor rib = withOpacity(N, 0.3);
        // Only the first entry spells out std::pair: it fixes the element type for the entries in
        // bare braces.
        for (auto [a, b] : {std::pair{P(20, 23), P(17, 16)}, {P(30, 19), P(28, 11)}, {P(41, 16.5), P(40, 9)},
                            {P(53, 16), P(54, 8.5)}, {P(64, 17.5), P(66, 10.5)}, {P(75, 21), P(77, 13.5)},
                            {P(84, 25), P(86, 18.5)}})
            stroke(v, line(a, b), rib, 0.8);
        const QColor cord = withOpacity(N, 0.5);
        // The six cords gather at y 59, the top edge of the seat shape, which is painted last and
        // covers their ends.
        for (auto [a, b] : {std::pair{P(13, 33), P(55, 59)}, {P(28, 21), P(55.5, 59)}, {P(44, 17), P(56, 59)},
                            {P(60, 17), P(57.5, 59)}, {P(76, 22), P(58.5, 59)}, {P(87, 32), P(59, 59)}})
            stroke(v, line(a, b), cord, 0.8);
        circle(v, 57.5, 55.5, 3, Qt::white, N, 0.8);
        circle(v, 58.6, 56.2, 1.9, K);
        paint(v, polygon({P(50, 59), P(62, 59), P(66, 62.5), P(59, 66.5), P(50.5, 64.5)}), S, N, 1);
    }};
}

VbCanvas lightAircraft(int which, double size) {
    // Fixed to one theme, so the aircraft that take a theme look the same whatever theme the app
    // shows.
    const PalomirThemeColors& theme = PalomirThemeColors::cirrus();
    // C++ keeps the sign of the dividend, so 7 is added before the second modulo: -1 gives -1,
    // then 6, and 9 gives 2.
    switch (((which % 7) + 7) % 7) {
        case 0: return CessnaView{size, CessnaVariant::red}.canvas(theme);
        case 1: return CessnaView{size, CessnaVariant::yellow}.canvas(theme);
        case 2: return CessnaView{size, CessnaVariant::blue}.canvas(theme);
        case 3: return DiamondView{size}.canvas();
        case 4: return BiplaneView{size}.canvas();
        case 5: return TurboPropView{size}.canvas(theme);
        // Only 6 gets here; as the default case it also gives the compiler a return on every path.
        default: return ElectraView{size}.canvas();
    }
}

}  // namespace brevanto::app
