/*
 * Paints small flags from plain shapes, chosen by comparing the region code with a fixed chain of
 * cases. paintRegionFlag saves the painter, clips it to a rounded box and hands the rectangle to
 * helpers for stripes, crosses, stars and shields, which work in fractions of its size, so the art
 * scales with it. The helpers change pen and brush freely and rely on the restore at the end.
 * Within a flag, later shapes cover earlier ones, so the order of calls is part of the drawing.
 */
#include "app/design/FlagArt.h"

#include <QPainterPath>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace brevanto::app {

namespace {

// Splits `r` by relative weights: 1, 2, 1 in a box 20 high gives bands of 5, 10 and 5. `vertical`
// means upright bands running left to right; otherwise they stack from the top.
void bands(QPainter& p, const QRectF& r, std::initializer_list<std::pair<QColor, qreal>> parts, bool vertical) {
    qreal total = 0;
    for (const auto& [c, w] : parts) total += w;
    qreal at = 0;
    for (const auto& [c, w] : parts) {
        const QRectF band = vertical ? QRectF(r.left() + r.width() * at / total, r.top(), r.width() * w / total, r.height())
                                     : QRectF(r.left(), r.top() + r.height() * at / total, r.width(), r.height() * w / total);
        // Each band runs 0.3 past its end so that antialiasing leaves no seam; the next band
        // covers the excess, and the caller's clip cuts it off after the last.
        p.fillRect(band.adjusted(0, 0, vertical ? 0.3 : 0, vertical ? 0 : 0.3), c);
        at += w;
    }
}

// Three equal bands. `c` must hold at least three colours, since they are read by index without a
// check.
void tri(QPainter& p, const QRectF& r, std::initializer_list<QColor> c, bool vertical) {
    auto it = c.begin();
    bands(p, r, {{it[0], 1}, {it[1], 1}, {it[2], 1}}, vertical);
}

// An off-centre cross in units of a sixteenth of the height, its upright at 36 % of the width.
// With `inner`, a box 16 high gets outer arms 4 thick and inner ones 2 thick, leaving a border of
// 1 on either side; without it the arms are 2.4 thick.
void nordic(QPainter& p, const QRectF& r, const QColor& field, const QColor& outer, std::optional<QColor> inner) {
    p.fillRect(r, field);
    const qreal u = r.height() / 16.0, cx = r.left() + r.width() * 0.36, cy = r.center().y();
    const qreal half = inner ? 2 * u : 1.2 * u;
    p.fillRect(QRectF(cx - half, r.top(), 2 * half, r.height()), outer);
    p.fillRect(QRectF(r.left(), cy - half, r.width(), 2 * half), outer);
    if (inner) {
        p.fillRect(QRectF(cx - u, r.top(), 2 * u, r.height()), *inner);
        p.fillRect(QRectF(r.left(), cy - u, r.width(), 2 * u), *inner);
    }
}

// Laid out on a 60 × 30 grid stretched to `r`. White goes under red for the diagonals first, then
// for the upright cross, which must come last to cover the point where the diagonals meet. Upright
// widths follow the box width, the other strokes its height, so they match only in a 2:1 box.
void unionJack(QPainter& p, const QRectF& r) {
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    p.fillRect(r, blue);
    const qreal sy = r.height() / 30.0, sx = r.width() / 60.0;
    p.setPen(QPen(Qt::white, 6 * sy, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(red, 2 * sy, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.fillRect(QRectF(r.center().x() - 5 * sx, r.top(), 10 * sx, r.height()), Qt::white);
    p.fillRect(QRectF(r.left(), r.center().y() - 5 * sy, r.width(), 10 * sy), Qt::white);
    p.fillRect(QRectF(r.center().x() - 3 * sx, r.top(), 6 * sx, r.height()), red);
    p.fillRect(QRectF(r.left(), r.center().y() - 3 * sy, r.width(), 6 * sy), red);
}

// Ten corners 36° apart alternate between the outer radius and 0.4 of it. The start at −90° puts
// the first tip at the top, because y grows downwards.
QPainterPath star(QPointF c, qreal outer) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal rad = (i % 2 == 0) ? outer : outer * 0.4;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Straight sides down to 60 % of the height, then two curves meeting at the bottom centre. The
// edge is 8 % of the width but at least 0.6, so a shield 4 wide gets 0.6 rather than 0.32.
void shield(QPainter& p, const QRectF& s, const QColor& fill, const QColor& edge) {
    QPainterPath sh;
    sh.moveTo(s.topLeft());
    sh.lineTo(s.topRight());
    sh.lineTo(s.right(), s.top() + s.height() * 0.6);
    sh.quadTo(s.right(), s.bottom(), s.center().x(), s.bottom());
    sh.quadTo(s.left(), s.bottom(), s.left(), s.top() + s.height() * 0.6);
    sh.closeSubpath();
    p.fillPath(sh, fill);
    p.setPen(QPen(edge, std::max<qreal>(0.6, s.width() * 0.08)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sh);
}

}  // namespace

bool paintRegionFlag(QPainter& p, const QRectF& r, const std::string& region) {
    if (region.empty()) return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(r, 2, 2);
    p.setClipPath(box);
    const QColor white(Qt::white), red(0xD5, 0x2B, 0x1E), blue(0x00, 0x39, 0xA6), green(0x00, 0x96, 0x46);
    const auto& g = region;
    bool known = true;
    // Codes must match exactly: "de" in lower case falls through to the last branch.
    if (g == "DE") tri(p, r, {QColor(0, 0, 0), QColor(0xDD, 0, 0), QColor(0xFF, 0xCE, 0)}, false);
    else if (g == "GB") unionJack(p, r);
    else if (g == "FR") tri(p, r, {QColor(0, 0x55, 0xA4), white, QColor(0xEF, 0x41, 0x35)}, true);
    else if (g == "NL") tri(p, r, {QColor(0xAE, 0x1C, 0x28), white, QColor(0x21, 0x46, 0x8B)}, false);
    else if (g == "SI") {
        tri(p, r, {white, QColor(0, 0x5D, 0xA4), QColor(0xED, 0x1C, 0x24)}, false);
        shield(p, QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.18, r.width() * 0.2, r.height() * 0.42),
               QColor(0, 0x5D, 0xA4), QColor(0xED, 0x1C, 0x24));
    } else if (g == "IS") nordic(p, r, QColor(0x02, 0x52, 0x9C), white, QColor(0xDC, 0x1E, 0x35));
    else if (g == "RO") tri(p, r, {QColor(0, 0x2B, 0x7F), QColor(0xFC, 0xD1, 0x16), QColor(0xCE, 0x11, 0x26)}, true);
    else if (g == "ES") bands(p, r, {{QColor(0xAA, 0x15, 0x1B), 1}, {QColor(0xF1, 0xBF, 0), 2}, {QColor(0xAA, 0x15, 0x1B), 1}}, false);
    else if (g == "MT") {
        bands(p, r, {{white, 1}, {QColor(0xCF, 0x14, 0x2B), 1}}, true);
        p.fillRect(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.1, r.width() * 0.12, r.height() * 0.18),
                   QColor(0xA0, 0xA0, 0xA0));
    } else if (g == "IT") tri(p, r, {QColor(0, 0x92, 0x46), white, QColor(0xCE, 0x2B, 0x37)}, true);
    else if (g == "PT") {
        // Weights 2 and 3 put the seam at 40 % of the width, where the disc below is centred.
        bands(p, r, {{QColor(0, 0x66, 0), 2}, {QColor(0xFF, 0, 0), 3}}, true);
        p.setBrush(QColor(0xFF, 0xE9, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(r.left() + r.width() * 0.4, r.center().y()), r.height() * 0.2, r.height() * 0.2);
    } else if (g == "PL") bands(p, r, {{white, 1}, {QColor(0xDC, 0x14, 0x3C), 1}}, false);
    else if (g == "CZ") {
        bands(p, r, {{white, 1}, {QColor(0xD7, 0x14, 0x1A), 1}}, false);
        QPainterPath t;
        t.moveTo(r.topLeft());
        t.lineTo(r.left() + r.width() / 2, r.center().y());
        t.lineTo(r.bottomLeft());
        t.closeSubpath();
        p.fillPath(t, QColor(0x11, 0x45, 0x7E));
    } else if (g == "SK") {
        tri(p, r, {white, QColor(0x0B, 0x4E, 0xA2), QColor(0xEE, 0x1C, 0x25)}, false);
        // The fill equals the bottom band's red, so the white edge is what sets the shield apart
        // where it reaches into that band.
        shield(p, QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.22, r.width() * 0.24, r.height() * 0.56),
               QColor(0xEE, 0x1C, 0x25), white);
    } else if (g == "HU") tri(p, r, {QColor(0xCD, 0x2A, 0x3E), white, QColor(0x43, 0x6F, 0x4D)}, false);
    else if (g == "SE") nordic(p, r, QColor(0x00, 0x6A, 0xA7), QColor(0xFE, 0xCC, 0x00), std::nullopt);
    else if (g == "DK") nordic(p, r, QColor(0xC8, 0x10, 0x2E), white, std::nullopt);
    else if (g == "FI") nordic(p, r, white, QColor(0x00, 0x2F, 0x6C), std::nullopt);
    else if (g == "RU") tri(p, r, {white, QColor(0, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E)}, false);
    else if (g == "EE") tri(p, r, {QColor(0x00, 0x72, 0xCE), QColor(0, 0, 0), white}, false);
    else if (g == "LV") bands(p, r, {{QColor(0x9E, 0x30, 0x39), 2}, {white, 1}, {QColor(0x9E, 0x30, 0x39), 2}}, false);
    else if (g == "LT") tri(p, r, {QColor(0xFD, 0xB9, 0x13), QColor(0x00, 0x6A, 0x44), QColor(0xC1, 0x27, 0x2D)}, false);
    else if (g == "GR") {
        const QColor b(0x0D, 0x5E, 0xAF);
        for (int i = 0; i < 9; ++i)
            p.fillRect(QRectF(r.left(), r.top() + r.height() * i / 9, r.width(), r.height() / 9 + 0.3), i % 2 ? white : b);
        // The square is five of the nine stripes high. In a box 18 high, stripes are 2, the square
        // is 10, and the cross arms are one stripe thick, starting 4 in.
        const QRectF canton(r.left(), r.top(), r.height() * 5 / 9, r.height() * 5 / 9);
        p.fillRect(canton, b);
        const qreal u = canton.height() / 5;
        p.fillRect(QRectF(canton.left(), canton.top() + 2 * u, canton.width(), u), white);
        p.fillRect(QRectF(canton.left() + 2 * u, canton.top(), u, canton.height()), white);
    } else if (g == "BG") tri(p, r, {white, QColor(0, 0x96, 0x6E), QColor(0xD6, 0x26, 0x12)}, false);
    else if (g == "HR") {
        tri(p, r, {QColor(0xFF, 0, 0), white, QColor(0x17, 0x17, 0x96)}, false);
        const QRectF s(r.center().x() - r.width() * 0.12, r.top() + r.height() * 0.22, r.width() * 0.24, r.height() * 0.5);
        // White goes down first, so only the eight red squares of the 4 × 4 board need drawing;
        // the top left one is red.
        p.fillRect(s, white);
        const qreal cw = s.width() / 4, ch = s.height() / 4;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if ((i + j) % 2 == 0) p.fillRect(QRectF(s.left() + i * cw, s.top() + j * ch, cw, ch), QColor(0xFF, 0, 0));
    } else if (g == "IE") tri(p, r, {QColor(0x16, 0x9B, 0x62), white, QColor(0xFF, 0x88, 0x3E)}, true);
    else if (g == "CN") {
        p.fillRect(r, QColor(0xEE, 0x1C, 0x25));
        const QColor y(0xFF, 0xFF, 0x00);
        p.fillPath(star(QPointF(r.left() + r.width() * 0.17, r.top() + r.height() * 0.27), r.height() * 0.17), y);
        // Centres are fractions of width and height, but the radius follows the height alone, so
        // stars keep their shape in any box. Naming the type of the first pair lets the braced
        // ones after it convert.
        for (auto [fx, fy] : {std::pair{0.33, 0.1}, {0.4, 0.2}, {0.4, 0.35}, {0.33, 0.45}})
            p.fillPath(star(QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy), r.height() * 0.055), y);
    } else {
        known = false;
    }
    // The outline is drawn unclipped; its inset of 0.4 is half the pen width, so the stroke's
    // outer side falls on the border of `r`.
    p.setClipping(false);
    // A hairline keeps white fields from melting into what lies behind.
    if (known) {
        p.setPen(QPen(QColor(0, 0, 0, 40), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), 2, 2);
    }
    // Brings back the caller's pen, brush and clip, for unknown regions too.
    p.restore();
    return known;
}

}  // namespace brevanto::app
