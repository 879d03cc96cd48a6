/*
 * Draws small aircraft in side view as vector pictures. Each method returns a VbCanvas made of a
 * frame scaled from size, a fixed drawing box and a closure that paints in box coordinates, so the
 * shapes never depend on the requested size. Theme colours are read beforehand and captured by
 * value, so the closure does not need the theme later. Within a closure, order is depth: later
 * shapes cover earlier ones.
 */
#include "app/scenes/DrifterAircraft.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;

namespace {
QColor navy() { return rgb(0.039, 0.145, 0.22); }
}  // namespace

VbCanvas JetView::canvas(const PalomirThemeColors& theme) const {
    const QColor paper = Color(theme.tokens.artPaper);
    // The height factor follows the box, 60 / 180 being about 0.33; change one and the other must
    // follow to keep the proportions.
    return {size, size * 0.33, 180, 60, [paper](Vb& v) {
        const QColor n = navy(), blue = rgb(0.102, 0.29, 0.784), red = rgb(0.91, 0.188, 0.282),
                     lightBlue = rgb(0.227, 0.416, 0.784), engine = rgb(0.165, 0.165, 0.22),
                     intake = rgb(0.102, 0.102, 0.102);
        paint(v, polygon({P(58, 30), P(108, 14), P(116, 16), P(76, 32)}), paper, n, 1);
        paint(v, polygon({P(58, 30), P(108, 46), P(116, 44), P(76, 30)}), paper, n, 1);
        QPainterPath body;
        body.moveTo(10, 28);
        // A quadratic curve reaches only halfway to its control point, so the tail ends at x = 7
        // and the nose, with its control at 168, at x = 162.
        body.quadTo(4, 30, 10, 32);
        body.lineTo(156, 32);
        body.quadTo(168, 30, 156, 28);
        body.closeSubpath();
        paint(v, body, paper, n, 1.2);
        fill(v, rect(10, 29.5, 146, 1.2), blue);
        // Starts at 29.5 + 1.2, directly under the blue stripe, so the two touch without a gap.
        fill(v, rect(10, 30.7, 146, 0.6), red);
        paint(v, ellipse(150, 27, 12, 6), paper, n, 1);
        // Fourteen windows, from x = 30 to 134 in steps of 8. They are drawn after the stripes
        // because they overlap them.
        for (int x = 30; x <= 134; x += 8) fill(v, rect(x, 29.2, 3, 1.6), lightBlue);
        fill(v, polygon({P(148, 29), P(158, 30), P(156, 31), P(148, 31)}), lightBlue);
        fill(v, ellipse(83, 32, 18, 8), engine);
        fill(v, ellipse(90, 33, 4, 6), intake);
        fill(v, ellipse(83, 20, 18, 8), engine);
        fill(v, ellipse(90, 21, 4, 6), intake);
        // Painted after the body to cover its rear end; the red patch then goes on top of the fin.
        paint(v, polygon({P(14, 28), P(8, 8), P(6, 30), P(14, 30)}), paper, n, 1);
        fill(v, rect(8, 10, 4, 6), red);
    }};
}

VbCanvas BiplaneView::canvas() const {
    // Captures nothing: all its colours are fixed, so this picture looks the same in every theme.
    return {size, size * 0.64, 100, 64, [](Vb& v) {
        const QColor wing = rgb(0.784, 0.627, 0.157), outline = rgb(0.227, 0.094, 0.031),
                     stripe = rgb(0.545, 0.157, 0.094), body = rgb(0.847, 0.722, 0.22),
                     cockpit = rgb(0.29, 0.22, 0.094);
        paint(v, rect(4, 14, 88, 6), wing, outline, 1);
        fill(v, rect(4, 14, 88, 1.5), stripe);
        paint(v, rect(14, 40, 68, 6), wing, outline, 1);
        fill(v, rect(14, 40, 68, 1.5), stripe);
        // The uprights and crossed wires run from y = 20, the upper wing's bottom edge, to y = 40,
        // the lower wing's top. Moving a wing means moving these ends as well.
        stroke(v, line(P(28, 20), P(28, 40)), outline, 1);
        stroke(v, line(P(64, 20), P(64, 40)), outline, 1);
        stroke(v, line(P(28, 20), P(64, 40)), outline, 1);
        stroke(v, line(P(64, 20), P(28, 40)), outline, 1);
        // Drawn over the wires, whose crossing at (46, 30) disappears behind the body.
        paint(v, polygon({P(16, 28), P(78, 26), P(86, 32), P(78, 38), P(16, 36)}), body, outline, 1.2);
        circle(v, 58, 32, 4, stripe);
        circle(v, 58, 32, 2, wing);
        paint(v, polygon({P(40, 22), P(60, 22), P(56, 28), P(42, 28)}), cockpit, outline, 1);
        paint(v, polygon({P(16, 26), P(4, 18), P(6, 38), P(16, 36)}), body, outline, 1.2);
        // Centred on the hub: 86.5 + 3 / 2 = 88 and 24 + 16 / 2 = 32, the point where the next
        // circle is drawn.
        fill(v, ellipse(86.5, 24, 3, 16), rgb(0, 0, 0, 0.5));
        circle(v, 88, 32, 2.5, outline);
    }};
}

VbCanvas TurboPropView::canvas(const PalomirThemeColors& theme) const {
    const QColor paper = Color(theme.tokens.artPaper);
    return {size, size * 0.43, 140, 60, [paper](Vb& v) {
        const QColor n = navy(), blue = rgb(0.102, 0.416, 0.784), gold = rgb(0.941, 0.753, 0.251),
                     lightBlue = rgb(0.29, 0.541, 0.784);
        paint(v, polygon({P(30, 28), P(110, 26), P(130, 30), P(110, 32), P(30, 30)}), paper, n, 1);
        paint(v, polygon({P(14, 30), P(110, 28), P(124, 32), P(110, 36), P(14, 34)}), paper, n, 1.2);
        fill(v, rect(14, 33, 96, 1.5), blue);
        fill(v, rect(14, 34.5, 96, 1), gold);
        // Eight windows, from x = 36 to 92 in steps of 8.
        for (int x = 36; x <= 92; x += 8) fill(v, rect(x, 30.5, 3, 2), lightBlue);
        fill(v, polygon({P(100, 30), P(118, 31), P(116, 33), P(100, 33)}), lightBlue);
        fill(v, ellipse(46, 23, 8, 6), n);
        // Shares its centre with the small circle that follows: 48 + 4 / 2 = 50 and 12 + 16 / 2 =
        // 20.
        fill(v, ellipse(48, 12, 4, 16), rgb(0, 0, 0, 0.4));
        circle(v, 50, 20, 2, n);
        paint(v, polygon({P(14, 28), P(6, 14), P(4, 32), P(14, 32)}), paper, n, 1);
        fill(v, rect(6, 14, 6, 2), blue);
        circle(v, 60, 42, 2, n);
        circle(v, 90, 42, 2, n);
    }};
}

VbCanvas CessnaView::canvas(const PalomirThemeColors& theme) const {
    const QColor paper = Color(theme.tokens.artPaper);
    // These defaults serve variants other than yellow and blue. Yellow replaces all three colours
    // and so ignores the theme's paper; blue changes only the accent.
    QColor body = paper, outline = navy(), accent = rgb(0.847, 0.188, 0.165);
    if (variant == CessnaVariant::yellow) {
        body = rgb(1, 0.847, 0.282);
        outline = Qt::black;
        accent = navy();
    } else if (variant == CessnaVariant::blue) {
        accent = rgb(0.165, 0.416, 0.784);
    }
    return {size, size * 0.6, 100, 60, [body, outline, accent](Vb& v) {
        const QColor glass = rgb(0.541, 0.784, 0.91);
        paint(v, rect(6, 14, 88, 6), body, outline, 1);
        fill(v, rect(6, 14, 88, 2), withOpacity(accent, 0.6));
        stroke(v, line(P(22, 20), P(30, 30)), outline, 1.5);
        stroke(v, line(P(78, 20), P(70, 30)), outline, 1.5);
        paint(v, polygon({P(14, 30), P(78, 28), P(86, 33), P(78, 38), P(14, 36)}), body, outline, 1.2);
        fill(v, polygon({P(48, 31), P(70, 30), P(70, 35), P(48, 35)}), glass);
        fill(v, rect(14, 36, 64, 2), accent);
        paint(v, polygon({P(14, 28), P(4, 22), P(6, 36), P(14, 36)}), body, outline, 1.2);
        // Takes its tint from the outline, so it turns black with the yellow variant.
        fill(v, ellipse(86.5, 27, 3, 12), withOpacity(outline, 0.5));
        circle(v, 88, 33, 2, outline);
        circle(v, 32, 44, 3, outline);
        circle(v, 64, 44, 3, outline);
        // The legs span the gap from the accent band's lower edge, 36 + 2 = 38, to the top of the
        // wheels, 44 - 3 = 41.
        stroke(v, line(P(32, 38), P(32, 41)), outline, 1.4);
        stroke(v, line(P(64, 38), P(64, 41)), outline, 1.4);
    }};
}

}  // namespace brevanto::app
