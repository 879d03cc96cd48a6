/*
 * Turns a rating id into a badge picture and shows it in a fixed-size widget. The id selects a
 * RankSpec (which parts to draw), and its colour or an explicit tint becomes a RankMetal of four
 * shades; canvas() combines both into a callback that paints from the back to the front. The
 * widget keeps the rendered picture as a pixmap. The setters empty that pixmap and request a
 * repaint, and paintEvent renders it again when it is missing or the screen scale has changed.
 */
#include "app/scenes/RatingBadgeView.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "app/design/Theme.h"
#include "core/design/OkLch.h"
#include "core/domain/Rating.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;
using palomir::trainer::design::Argb;
using palomir::trainer::design::OkLch;

// Takes the colour from the rating list and the shape from the chain below. An id missing from the
// list stays grey, and one missing from the chain keeps the defaults of RankSpec: four leaves, no
// rings, no crown.
RankSpec RankSpec::forId(const std::string& id) {
    RankSpec s;
    s.colorHex = "#8A8A8A";
    for (const auto& r : palomir::trainer::domain::Rating::ALL())
        if (r.id == id) s.colorHex = r.colorHex;
    if (id == "solo") { s.leaves = 5; s.starR = 12; }
    else if (id == "ppl") { s.leaves = 6; s.starR = 14; }
    else if (id == "night") { s.leaves = 6; s.rings = 1; s.starR = 13; s.crown = BadgeCrown::bar; }
    else if (id == "ifr") { s.leaves = 7; s.rings = 1; s.starR = 13; s.crown = BadgeCrown::bar; }
    else if (id == "cpl") { s.leaves = 7; s.rings = 2; s.ghostStar = true; s.starR = 14; s.crown = BadgeCrown::bar; }
    else if (id == "atpl") {
        s.leaves = 8; s.rings = 2; s.beaded = true; s.ghostStar = true; s.starR = 15; s.crown = BadgeCrown::scroll;
    }
    return s;
}

// Accepts exactly six hex digits in either case, with or without a leading '#'; other input gives
// opaque grey. Digits accumulate in base 16, so "1F" becomes 1 * 16 + 15 = 31. Six digits stay
// below 0x1000000, so adding the alpha byte cannot carry.
Argb RankMetal::parse(const std::string& hex) {
    std::string s = hex;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6) return 0xFF8A8A8A;
    Argb v = 0;
    for (char ch : s) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return 0xFF8A8A8A;
        v = v * 16 + d;
    }
    return 0xFF000000 + v;
}

RankMetal RankMetal::fromHex(const std::string& hex) {
    const Argb c = parse(hex);
    return {Color(c), Color(OkLch::shiftLightness(c, 0.16)), Color(OkLch::shiftLightness(c, -0.16)),
            Color(OkLch::shiftLightness(c, -0.34))};
}

// A tint has no lighter shade: light equals base, so alternate leaves look the same, and the
// darker roles differ from it through opacity instead of lightness.
RankMetal RankMetal::fromTint(QColor tint) {
    return {tint, tint, withOpacity(tint, 0.72), withOpacity(tint, 0.5)};
}

void RatingBadgeView::drawBranch(Vb& v, const RankMetal& m, int count, bool mirror) {
    // The right-hand branch is the left one reflected about x = 50, so x 42 becomes 58.
    auto mx = [mirror](P pt) { return mirror ? P(100 - pt.x(), pt.y()) : pt; };
    const double rad = std::numbers::pi / 180;
    for (int i = 0; i < count; ++i) {
        // p runs from 0 at the lowest leaf to 1 at the top one; a single leaf takes 0, which
        // avoids dividing by zero.
        const double p = count == 1 ? 0 : double(i) / (count - 1);
        // With y pointing down, 104° lies just left of the bottom of the circle and 212° at its
        // upper left.
        const double theta = (104 + 108 * p) * rad;
        const P B(50 + 33 * std::cos(theta), 54 + 33 * std::sin(theta));
        const double phi = theta - 62 * rad;
        // Leaves shrink towards the top, from a length of 13.5 to 9.72 at p = 1.
        const double s = 1 - 0.28 * p, L = 13.5 * s, w = 4.6 * s;
        const P dir(std::cos(phi), std::sin(phi));
        const P T = B + L * dir, M = B + L / 2 * dir, N = w * P(-std::sin(phi), std::cos(phi));
        QPainterPath leaf;
        leaf.moveTo(mx(B));
        // A quadratic curve reaches half-way to its control point, so offsets of w on both sides
        // give a leaf w wide in the middle.
        leaf.quadTo(mx(M + N), mx(T));
        leaf.quadTo(mx(M - N), mx(B));
        leaf.closeSubpath();
        paint(v, leaf, i % 2 == 0 ? m.light : m.base, m.deep, 0.9);
    }
    QPainterPath stem;
    // The stem's ends are the bases of the first and last leaf, worked out for radius 33 at 104°
    // and 212°. Changing that arc means changing these numbers too.
    stem.moveTo(mx(P(42.017, 86.020)));
    stem.quadTo(mx(P(14.507, 68.340)), mx(P(22.014, 36.513)));
    stroke(v, stem, m.dark, 1.7);
}

namespace {
// Ten corners, 36° apart, alternate between the outer and inner radius. Angles run clockwise from
// straight up, so startDeg 0 puts a tip on top.
QPainterPath star(double outer, double inner, double startDeg) {
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const double a = (startDeg + k * 36) * std::numbers::pi / 180;
        const double r = k % 2 == 0 ? outer : inner;
        const P pt(50 + r * std::sin(a), 52 - r * std::cos(a));
        if (k == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}
}  // namespace

VbCanvas RatingBadgeView::canvas(const std::string& ratingId, double size, std::optional<QColor> tint) {
    const RankSpec spec = RankSpec::forId(ratingId);
    const RankMetal m = tint ? RankMetal::fromTint(*tint) : RankMetal::fromHex(spec.colorHex);
    // Captured by value, because the callback runs after this function has returned.
    return {size, size, 100, 100, [spec, m](Vb& v) {
        drawBranch(v, m, spec.leaves, false);
        drawBranch(v, m, spec.leaves, true);
        if (spec.rings >= 1) circle(v, 50, 52, 20, Qt::transparent, m.dark, 1.6);
        if (spec.rings >= 2) {
            circle(v, 50, 52, 23.4, Qt::transparent, m.base, 1.2);
            if (spec.beaded)
                for (int k = 0; k < 16; ++k) {
                    const double a = k / 16.0 * 2 * std::numbers::pi;
                    circle(v, 50 + 23.4 * std::cos(a), 52 + 23.4 * std::sin(a), 1.1, m.light);
                }
        }
        // Turned by 36°, the rear star shows its tips between the arms of the front one: for starR
        // 15 they reach 14.1, while the front notches lie at 6.3.
        if (spec.ghostStar) paint(v, star(0.94 * spec.starR, 0.4 * spec.starR, 36), m.dark, m.deep, 0.7);
        paint(v, star(spec.starR, 0.42 * spec.starR, 0), m.light, m.deep, 1.1);
        if (spec.crown == BadgeCrown::bar) {
            paint(v, polygon({P(36, 17), P(64, 17), P(61, 23), P(39, 23)}), m.base, m.deep, 1);
        } else if (spec.crown == BadgeCrown::scroll) {
            QPainterPath lens;
            lens.moveTo(31, 18);
            lens.quadTo(50, 10, 69, 18);
            lens.quadTo(50, 26, 31, 18);
            lens.closeSubpath();
            paint(v, lens, m.light, m.deep, 1);
            circle(v, 31, 18, 2.6, m.dark);
            circle(v, 69, 18, 2.6, m.dark);
        }
    }};
}

RatingBadgeView::RatingBadgeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void RatingBadgeView::setRatingId(std::string id) {
    ratingId_ = std::move(id);
    cache_ = QPixmap();
    update();
}
void RatingBadgeView::setBadgeSize(double size) {
    // A negative size becomes 0, which keeps the fixed size valid.
    size_ = std::max(0.0, size);
    cache_ = QPixmap();
    setFixedSize(sizeHint());
    update();
}
void RatingBadgeView::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    cache_ = QPixmap();
    update();
}
// Rounded up so that a fractional size such as 40.5 gets 41 points and is not cut off.
QSize RatingBadgeView::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void RatingBadgeView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (cache_.isNull() || !qFuzzyCompare(cache_.devicePixelRatio(), dpr))
        cache_ = QPixmap::fromImage(canvas(ratingId_, size_, tint_).toImage(dpr));
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
}

}  // namespace brevanto::app
