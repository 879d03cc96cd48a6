/*
 * Turns a badge id into a picture in three steps: emblemFor maps the id to an Emblem, draw picks
 * the routine and metal for it, and the routine lays filled and stroked paths over each other in a
 * 100 × 100 coordinate space. Symmetric shapes are described for one side and mirrored with 100 −
 * x, so x = 50 is the axis of the artwork. Later shapes cover earlier ones, which makes the call
 * order inside a routine part of the design. The canvas function wraps this for any target size,
 * and both the widget and its static paint go through it.
 */
#pragma once
// The emblem of a badge, drawn in code as flat insignia art: wings, medals,
// shields, chevrons and ribbon bars in bronze, silver and gold. The badge id
// alone picks the emblem, so locked and unlocked badges look the same; the
// caller dims locked ones.
//
// Header-only on purpose: the round's result screen shows these emblems too
// and must not need the progress screens' library to link.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

// One metal as four flat shades. The initialisers below fill them by position: base, light, dark,
// edge.
struct MetalTone {
    QColor base, light, dark, edge;

    // Built on first use and kept for the life of the program, so callers may hold the returned
    // reference.
    static const MetalTone& bronze() {
        static const MetalTone t{rgb(0.784, 0.502, 0.245), rgb(0.925, 0.694, 0.435), rgb(0.545, 0.322, 0.133),
                                 rgb(0.29, 0.161, 0.071)};
        return t;
    }
    static const MetalTone& silver() {
        static const MetalTone t{rgb(0.757, 0.788, 0.82), rgb(0.914, 0.933, 0.953), rgb(0.545, 0.584, 0.635),
                                 rgb(0.29, 0.325, 0.38)};
        return t;
    }
    static const MetalTone& gold() {
        static const MetalTone t{rgb(0.941, 0.753, 0.251), rgb(0.988, 0.878, 0.529), rgb(0.749, 0.549, 0.118),
                                 rgb(0.396, 0.282, 0.051)};
        return t;
    }
};

namespace military_badge {

// The ribbon and ink colours stay the same whatever metal a badge has.
inline const QColor& ribbonNavy() {
    static const QColor c = rgb(0.165, 0.227, 0.408);
    return c;
}
inline const QColor& ribbonRed() {
    static const QColor c = rgb(0.784, 0.18, 0.243);
    return c;
}
inline const QColor& ribbonCream() {
    static const QColor c = rgb(0.961, 0.929, 0.839);
    return c;
}
inline const QColor& barInk() {
    static const QColor c = rgb(0.039, 0.059, 0.094);
    return c;
}

// Which routine draws an id; exact, case-sensitive match.
enum class Emblem {
    // A new emblem needs a value here, a row in emblemFor's table and a case in draw. Only
    // defaultWings has no row, because it is the fallback.
    pilotWings, starMedal, chevronBolt, doubleChevronBolt, navigatorWings, centuryShield,
    commandWings, serviceBarStripes, serviceBarStar, seniorWings, defaultWings
};

// Scans the short table from the top and compares text, not pointers. An empty or unknown id
// matches no row and gets defaultWings, so each id yields a drawable emblem.
inline Emblem emblemFor(const std::string& badgeId) {
    static const std::pair<const char*, Emblem> table[] = {
        {"first-flight", Emblem::pilotWings},        {"first-correct", Emblem::starMedal},
        {"hot-streak-5", Emblem::chevronBolt},       {"hot-streak-10", Emblem::doubleChevronBolt},
        {"cross-country", Emblem::navigatorWings},   {"century", Emblem::centuryShield},
        {"all-subjects", Emblem::commandWings},      {"daily-3", Emblem::serviceBarStripes},
        {"daily-7", Emblem::serviceBarStar},         {"ppl-rating", Emblem::seniorWings},
    };
    for (const auto& [id, e] : table)
        if (badgeId == id) return e;
    return Emblem::defaultWings;
}

// ---- drawing primitives in view-box units ----

inline void fill(Vb& v, const QPainterPath& s, const QColor& c) { vb::fill(v, s, c); }
inline void stroke(Vb& v, const QPainterPath& s, const QColor& c, double w) { vb::stroke(v, s, c, w); }
// The outline goes on after the fill so that the fill cannot cover its inner half.
inline void fillStroke(Vb& v, const QPainterPath& s, const QColor& f, const QColor& e, double w) {
    vb::fill(v, s, f);
    vb::stroke(v, s, e, w);
}
inline QPainterPath circle(double cx, double cy, double r) { return vb::ellipse(cx - r, cy - r, 2 * r, 2 * r); }

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. The start at −90
// degrees puts the first point straight up, since y grows downwards: star(50, 63, 21, 8.5) begins
// at (50, 42).
inline QPainterPath star(double cx, double cy, double outer, double inner) {
    QPainterPath p;
    for (int k = 0; k < 10; ++k) {
        const double a = (-90.0 + 36.0 * k) * M_PI / 180.0;
        const double r = (k % 2 == 0) ? outer : inner;
        const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
        if (k == 0) p.moveTo(pt); else p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

// Text centred on (x, y), its size in view-box units. Drawn as a path so it
// scales exactly with the emblem instead of snapping to whole pixel sizes.
inline void centredText(Vb& v, const QString& text, double x, double y, double size, const QColor& color) {
    constexpr double kUnit = 10;  // outline resolution: the font is built ten times larger
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    // Pixel sizes are whole numbers, so the tenfold size keeps one decimal: 8.5 becomes 85 and is
    // scaled back below. The lower bound of 1 is there because Qt rejects a pixel size of 0.
    f.setPixelSize(std::max(1, int(std::lround(size * kUnit))));
    f.setWeight(QFont::Black);
    const QFontMetricsF fm(f);
    QPainterPath glyphs;
    // addText takes the left end of the baseline. Half the advance to the left and half of ascent
    // minus descent downwards puts the middle of the text box on the origin, ready for the move to
    // (x, y).
    glyphs.addText(QPointF(-fm.horizontalAdvance(text) / 2, (fm.ascent() - fm.descent()) / 2), f, text);
    QTransform t;
    // QTransform applies the last call first: the outline shrinks around the origin and only then
    // moves. Swapping the two calls would shrink x and y as well.
    t.translate(x, y);
    t.scale(1 / kUnit, 1 / kUnit);
    fill(v, t.map(glyphs), color);
}

// Draws four feathers a side around the height cy, with roots at x = 57 and 43. The roots are left
// bare, so callers put a roundel or shield over the middle afterwards.
inline void drawWings(Vb& v, const MetalTone& tone, double cy) {
    for (int side = 0; side < 2; ++side) {  // right wing first, then its mirror image
        const auto x = [side](double vx) { return side == 0 ? vx : 100 - vx; };
        // Counts down so that the longest, topmost feather is drawn last and overlaps those below.
        // With cy = 52, k = 3 reaches x = 66 at height 54, and k = 0 reaches x = 96 at height 33.
        for (int k = 3; k >= 0; --k) {
            const double t = 96 - 10 * k;
            const double root = cy - 12 + 4.5 * k, tip = cy - 19 + 7 * k;
            const QPainterPath feather = vb::polygon(
                {QPointF(x(57), root), QPointF(x(t), tip), QPointF(x(t + 0.6), tip + 3.4), QPointF(x(57), root + 5.8)});
            fillStroke(v, feather, k % 2 ? tone.base : tone.light, tone.edge, 1.3);
        }
    }
}

// The radius of 14 spans x = 36 to 64 and so hides the feather roots; call it after drawWings.
inline void drawRoundel(Vb& v, const MetalTone& tone, double cy) {
    fillStroke(v, circle(50, cy, 14), tone.base, tone.edge, 2);
    fill(v, circle(50, cy, 10), tone.dark);
}

inline void drawPilotWings(Vb& v, const MetalTone& tone) {
    drawWings(v, tone, 52);
    drawRoundel(v, tone, 52);
    // Two upright blades meet around y = 52 with a gap of 0.6 between them, which the hub drawn
    // last closes.
    fill(v, vb::ellipse(47.7, 41.3, 4.6, 10.4), tone.light);
    fill(v, vb::ellipse(47.7, 52.3, 4.6, 10.4), tone.light);
    fillStroke(v, circle(50, 52, 2.6), tone.light, tone.edge, 1);
}

inline void drawStarMedal(Vb& v, const MetalTone& tone) {
    fillStroke(v, vb::polygon({{37, 10}, {63, 10}, {58, 36}, {42, 36}}), ribbonRed(), tone.edge, 1.8);
    fill(v, vb::polygon({{47, 10}, {53, 10}, {52, 36}, {48, 36}}), ribbonCream());
    // The ring joins the ribbon's lower edge at 36 to the star's top point at 42. It comes before
    // the star, which therefore overlaps it.
    stroke(v, circle(50, 40, 3.5), tone.dark, 2.2);
    fillStroke(v, star(50, 63, 21, 8.5), tone.base, tone.edge, 2);
    fillStroke(v, circle(50, 63, 5.5), tone.light, tone.edge, 1.2);
}

inline void drawNavigatorWings(Vb& v, const MetalTone& tone) {
    drawWings(v, tone, 52);
    drawRoundel(v, tone, 52);
    // A globe grid: the lines end just inside the circle of radius 9. At 5 units above or below
    // the centre its half-width is about 7.5, so those lines reach only 7 to each side.
    stroke(v, circle(50, 52, 9), tone.light, 1.4);
    stroke(v, vb::ellipse(46, 43, 8, 18), tone.light, 1.1);
    stroke(v, vb::line({50, 43}, {50, 61}), tone.light, 1.1);
    stroke(v, vb::line({41.5, 52}, {58.5, 52}), tone.light, 1.1);
    stroke(v, vb::line({43, 47}, {57, 47}), tone.light, 1);
    stroke(v, vb::line({43, 57}, {57, 57}), tone.light, 1);
}

// A shield outline: top point, shoulders, flanks, then two cubic curves down to the tip.
inline QPainterPath shield(QPointF top, QPointF rShoulder, QPointF rFlank, QPointF rCtrl, QPointF tip) {
    const auto m = [](QPointF p) { return QPointF(100 - p.x(), p.y()); };
    QPainterPath p;
    p.moveTo(top);
    p.lineTo(rShoulder);
    p.lineTo(rFlank);
    p.cubicTo(rCtrl, tip, tip);
    p.cubicTo(tip, m(rCtrl), m(rFlank));
    p.lineTo(m(rShoulder));
    p.closeSubpath();
    return p;
}

inline void drawCenturyShield(Vb& v, const MetalTone& tone) {
    static const QPointF leaves[] = {{17.8, 57}, {13.8, 46}, {12.8, 35}, {14.8, 25}};
    for (int side = 0; side < 2; ++side) {
        const auto x = [side](double vx) { return side == 0 ? vx : 100 - vx; };
        QPainterPath stem;
        stem.moveTo(x(25), 70);
        stem.quadTo(x(13), 52, x(16), 28);
        stroke(v, stem, tone.dark, 1.6);
        for (const QPointF& l : leaves) {
            // An ellipse is placed by its left edge, so mirroring must also subtract the width of
            // 6.4: a leaf at 17.8 to 24.2 becomes 75.8 to 82.2.
            const double left = side == 0 ? l.x() : 100 - l.x() - 6.4;
            fillStroke(v, vb::ellipse(left, l.y(), 6.4, 10), tone.base, tone.edge, 1);
        }
    }
    // The shield follows the branches, then the smaller dark field leaves a metal rim, and the
    // number goes on top.
    fillStroke(v, shield({50, 14}, {68, 21}, {66, 48}, {64, 64}, {50, 78}), tone.base, tone.edge, 2.4);
    fill(v, shield({50, 19}, {63, 24}, {61.5, 47}, {60, 60}, {50, 72}), tone.dark);
    centredText(v, QStringLiteral("100"), 50, 44, 12, tone.light);
}

inline void drawCommandWings(Vb& v, const MetalTone& tone) {
    // Sits two units lower than the other wings. The star's lower points end near y = 35.5, clear
    // of the roundel's top at 40.
    drawWings(v, tone, 54);
    drawRoundel(v, tone, 54);
    stroke(v, circle(50, 54, 6.5), tone.light, 1.6);
    fillStroke(v, star(50, 29, 8, 3.3), tone.light, tone.edge, 1.4);
}

// Takes no tone: both variants use gold on the navy bar.
inline void drawServiceBar(Vb& v, bool stripes) {
    fill(v, vb::rect(20, 38, 60, 24), ribbonNavy());
    const MetalTone& gold = MetalTone::gold();
    if (stripes) {
        for (int i = 0; i < 3; ++i) {
            // Each stripe leans right by 9 units from bottom to top. The starts 28, 42 and 56 keep
            // the last one's upper corner at 71, inside the bar's right edge at 80.
            const double g = 28 + 14 * i;
            fill(v, vb::polygon({{g, 62}, {g + 9, 38}, {g + 15, 38}, {g + 6, 62}}), gold.base);
        }
    } else {
        fill(v, vb::rect(25, 38, 5, 24), ribbonRed());
        fill(v, vb::rect(70, 38, 5, 24), ribbonRed());
        fillStroke(v, star(50, 50, 9.5, 4), gold.base, gold.edge, 1.4);
    }
    // The sheen lies over the stripes or star, and the frame comes last to cover the ends that
    // touch the bar's edge. QColor takes 0 to 255, so 18 % opacity becomes 46.
    fill(v, vb::rect(20, 38, 60, 4), QColor(255, 255, 255, qRound(0.18 * 255)));
    stroke(v, vb::rect(20, 38, 60, 24), barInk(), 2);
}

inline void drawSeniorWings(Vb& v, const MetalTone& tone) {
    drawWings(v, tone, 52);
    // The shield replaces the roundel here and covers the feather roots in its place.
    fillStroke(v, shield({50, 35}, {65, 40}, {63, 57}, {61, 65}, {50, 70}), tone.base, tone.edge, 2);
    fill(v, shield({50, 39}, {61, 43}, {59.5, 56}, {58, 62}, {50, 65.5}), tone.dark);
    centredText(v, QStringLiteral("PPL"), 50, 51, 8.5, tone.light);
}

inline void drawChevronBolt(Vb& v, const MetalTone& tone, bool twice) {
    // The parameter a is the height of the apex; the band is 11 units thick and its arms drop 26.
    // Two chevrons at 18 and 40 therefore leave an 11-unit gap.
    const auto chevron = [&](double a) {
        fillStroke(v, vb::polygon({{16, a + 26}, {50, a}, {84, a + 26}, {84, a + 37}, {50, a + 11}, {16, a + 37}}),
                   tone.base, tone.edge, 2);
        stroke(v, vb::line({20, a + 26}, {50, a + 3.5}), tone.light, 1.6);
        stroke(v, vb::line({50, a + 3.5}, {80, a + 26}), tone.light, 1.6);
    };
    if (twice) {
        chevron(18);
        chevron(40);
    } else {
        chevron(26);
    }
    // The bolt takes the metal the chevrons do not have, silver on gold or gold on silver, to
    // stand out. This relies on draw passing gold for the double form and silver for the single
    // one.
    const MetalTone& bolt = twice ? MetalTone::silver() : MetalTone::gold();
    fillStroke(v, vb::polygon({{56, 12}, {42, 50}, {50, 50}, {44, 86}, {62, 44}, {54, 44}}), bolt.light, bolt.edge,
               1.6);
}

inline void drawDefault(Vb& v, const MetalTone& tone) {
    drawWings(v, tone, 52);
    drawRoundel(v, tone, 52);
    stroke(v, circle(50, 52, 6.5), tone.light, 1.6);
}

// The metal is fixed per emblem here, not derived from the id.
inline void draw(Vb& v, const std::string& badgeId) {
    switch (emblemFor(badgeId)) {
        case Emblem::pilotWings: drawPilotWings(v, MetalTone::bronze()); break;
        case Emblem::starMedal: drawStarMedal(v, MetalTone::bronze()); break;
        case Emblem::chevronBolt: drawChevronBolt(v, MetalTone::silver(), false); break;
        case Emblem::doubleChevronBolt: drawChevronBolt(v, MetalTone::gold(), true); break;
        case Emblem::navigatorWings: drawNavigatorWings(v, MetalTone::silver()); break;
        case Emblem::centuryShield: drawCenturyShield(v, MetalTone::silver()); break;
        case Emblem::commandWings: drawCommandWings(v, MetalTone::gold()); break;
        case Emblem::serviceBarStripes: drawServiceBar(v, true); break;
        case Emblem::serviceBarStar: drawServiceBar(v, false); break;
        case Emblem::seniorWings: drawSeniorWings(v, MetalTone::gold()); break;
        case Emblem::defaultWings: drawDefault(v, MetalTone::silver()); break;
    }
}

// The emblem on a size × size canvas over a 100 × 100 view box.
inline VbCanvas canvas(std::string badgeId, double size) {
    // The lambda owns its copy of the id, so the canvas may outlive the caller's string.
    return VbCanvas{size, size, 100, 100, [id = std::move(badgeId)](Vb& v) { draw(v, id); }};
}

}  // namespace military_badge

// The emblem as a widget of exactly size × size points. Not cached: each paint
// rebuilds the shapes of one emblem, which is cheap at these sizes.
class MilitaryBadgeView : public QWidget {
public:
    MilitaryBadgeView(std::string badgeId, double size, QWidget* parent = nullptr)
        : QWidget(parent), badgeId_(std::move(badgeId)), size_(size) {
        // Rounds up so that a fractional size is not cut off: 38.5 gives a 39-point widget, with
        // the emblem still drawn at 38.5 from the top left.
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
        setAttribute(Qt::WA_TranslucentBackground);
    }
    const std::string& badgeId() const { return badgeId_; }
    double badgeSize() const { return size_; }

    // For callers that already have a painter open; paintEvent uses it too, so both routes give
    // the same picture.
    static void paint(QPainter& p, const QPointF& topLeft, const std::string& badgeId, double size) {
        military_badge::canvas(badgeId, size).render(p, topLeft);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paint(p, QPointF(0, 0), badgeId_, size_);
    }

private:
    std::string badgeId_;
    double size_;
};

}  // namespace brevanto::app
