/*
 * Paints small symbols chosen by name. paintSymbol fits a centred square into the given rectangle,
 * sets a round-capped pen in the given colour and an empty brush, and follows the branch for the
 * name; a name it does not know paints nothing. Shapes are mostly given as fractions of that
 * square through at, so they scale with it, while line width stays the caller's weight in painter
 * units. The helpers for pin, phone and envelope lean on the pen and brush set beforehand.
 */
#include "app/schools/SchoolSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brevanto::app::schools {
namespace {

// Square box of the symbol, centred in r.
QRectF square(const QRectF& r) {
    const qreal s = std::min(r.width(), r.height());
    return QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
}

QPointF at(const QRectF& b, qreal x, qreal y) { return QPointF(b.left() + x * b.width(), b.top() + y * b.height()); }

void pin(QPainter& p, const QRectF& b, const QColor& c, bool filledHead) {
    QPainterPath path;
    const QPointF tip = at(b, 0.5, 0.95);
    const QRectF head(at(b, 0.22, 0.05), at(b, 0.78, 0.61));
    path.moveTo(tip);
    // Angles run counterclockwise from three o'clock. Starting at 225, lower left, and sweeping
    // -270, the arc passes over the top to the lower right; arcTo first draws a line from the tip,
    // and closing the path draws the other side.
    path.arcTo(head, 225, -270);
    path.closeSubpath();
    if (filledHead) p.fillPath(path, c);
    else p.drawPath(path);
}

void phoneShape(QPainter& p, const QRectF& b, const QColor& c, bool fill) {
    QPainterPath h;
    h.moveTo(at(b, 0.18, 0.12));
    h.cubicTo(at(b, 0.05, 0.35), at(b, 0.40, 0.95), at(b, 0.88, 0.82));
    h.lineTo(at(b, 0.88, 0.66));
    h.lineTo(at(b, 0.68, 0.58));
    h.lineTo(at(b, 0.58, 0.68));
    h.cubicTo(at(b, 0.45, 0.62), at(b, 0.38, 0.55), at(b, 0.32, 0.42));
    h.lineTo(at(b, 0.42, 0.32));
    h.lineTo(at(b, 0.34, 0.12));
    h.closeSubpath();
    if (fill) p.fillPath(h, c);
    else p.drawPath(h);
}

void envelopeShape(QPainter& p, const QRectF& b, const QColor& c, bool fill, qreal w) {
    const QRectF e(at(b, 0.08, 0.22), at(b, 0.92, 0.78));
    if (fill) {
        p.fillRect(e, c);
        // The flap has to stand out from the filled body, so it takes the painter's background
        // colour, or a translucent white where that is fully transparent. The pen stays changed
        // until paintSymbol restores the painter.
        QPen flap(p.background().color().alpha() ? p.background().color() : QColor(255, 255, 255, 200), w);
        p.setPen(flap);
        p.drawPolyline(QPolygonF({e.topLeft(), QPointF(e.center().x(), e.center().y()), e.topRight()}));
        return;
    }
    p.drawRect(e);
    p.drawPolyline(QPolygonF({e.topLeft(), QPointF(e.center().x(), e.center().y()), e.topRight()}));
}

}  // namespace

void paintSymbol(QPainter& p, std::string_view name, const QRectF& r, const QColor& c, qreal weight) {
    const QRectF b = square(r);
    // Branches change pen, brush and even the transform; the restore at the end undoes that for
    // the caller, so a branch must not return early.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(c, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == "chevron.left" || name == "chevron.right") {
        const bool left = name == "chevron.left";
        p.drawPolyline(QPolygonF({at(b, left ? 0.65 : 0.35, 0.15), at(b, left ? 0.3 : 0.7, 0.5),
                                  at(b, left ? 0.65 : 0.35, 0.85)}));
    } else if (name == "magnifyingglass") {
        p.drawEllipse(QRectF(at(b, 0.1, 0.1), at(b, 0.68, 0.68)));
        p.drawLine(at(b, 0.62, 0.62), at(b, 0.9, 0.9));
    } else if (name == "xmark.circle.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(b.adjusted(1, 1, -1, -1));
        // The cross must show on the disc: white has lightness 255 and gets the dark cross, black
        // has 0 and gets the white one.
        QPen x(c.lightness() > 150 ? QColor(24, 24, 28) : QColor(Qt::white), weight, Qt::SolidLine, Qt::RoundCap);
        p.setPen(x);
        p.drawLine(at(b, 0.35, 0.35), at(b, 0.65, 0.65));
        p.drawLine(at(b, 0.65, 0.35), at(b, 0.35, 0.65));
    } else if (name == "map") {
        QPolygonF fold({at(b, 0.08, 0.22), at(b, 0.36, 0.1), at(b, 0.64, 0.22), at(b, 0.92, 0.1), at(b, 0.92, 0.78),
                        at(b, 0.64, 0.9), at(b, 0.36, 0.78), at(b, 0.08, 0.9)});
        p.drawPolygon(fold);
        p.drawLine(at(b, 0.36, 0.1), at(b, 0.36, 0.78));
        p.drawLine(at(b, 0.64, 0.22), at(b, 0.64, 0.9));
    } else if (name == "list.bullet") {
        for (int i = 0; i < 3; ++i) {
            const qreal y = 0.22 + i * 0.28;
            p.setBrush(c);
            p.drawEllipse(at(b, 0.14, y), weight * 0.9, weight * 0.9);
            p.setBrush(Qt::NoBrush);
            p.drawLine(at(b, 0.32, y), at(b, 0.9, y));
        }
    } else if (name == "location" || name == "location.circle" || name == "location.slash") {
        if (name == "location.circle") p.drawEllipse(b.adjusted(0.5, 0.5, -0.5, -0.5));
        // Inside the circle the arrow gets the middle 56 % of the square, 1 - 2 * 0.22; otherwise
        // it uses the whole square.
        const QRectF in = name == "location.circle" ? b.adjusted(b.width() * 0.22, b.height() * 0.22,
                                                                 -b.width() * 0.22, -b.height() * 0.22)
                                                    : b;
        QPolygonF arrow({at(in, 0.88, 0.12), at(in, 0.52, 0.9), at(in, 0.45, 0.55), at(in, 0.1, 0.48)});
        p.drawPolygon(arrow);
        if (name == "location.slash") p.drawLine(at(b, 0.1, 0.1), at(b, 0.9, 0.9));
    } else if (name == "at") {
        p.drawEllipse(QRectF(at(b, 0.33, 0.33), at(b, 0.67, 0.67)));
        QPainterPath outer;
        outer.moveTo(at(b, 0.67, 0.45));
        outer.lineTo(at(b, 0.67, 0.62));
        outer.cubicTo(at(b, 0.67, 0.72), at(b, 0.9, 0.72), at(b, 0.9, 0.5));
        // Begins at (0.9, 0.5), where the curve ended, and goes 300 degrees counterclockwise,
        // which leaves a gap of 60 at the lower right.
        outer.arcTo(QRectF(at(b, 0.1, 0.1), at(b, 0.9, 0.9)), 0, 300);
        p.drawPath(outer);
    } else if (name == "globe" || name == "safari") {
        const QRectF o = b.adjusted(1, 1, -1, -1);
        p.drawEllipse(o);
        if (name == "globe") {
            p.drawEllipse(QRectF(at(o, 0.3, 0.0), at(o, 0.7, 1.0)));
            p.drawLine(at(o, 0.0, 0.5), at(o, 1.0, 0.5));
        } else {
            QPolygonF needle({at(o, 0.72, 0.28), at(o, 0.56, 0.56), at(o, 0.28, 0.72), at(o, 0.44, 0.44)});
            p.setBrush(c);
            p.drawPolygon(needle);
        }
    } else if (name == "envelope" || name == "envelope.fill") {
        envelopeShape(p, b, c, name == "envelope.fill", weight);
    } else if (name == "phone" || name == "phone.fill") {
        phoneShape(p, b, c, name == "phone.fill");
    } else if (name == "arrow.triangle.turn.up.right.circle.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(b.adjusted(0.5, 0.5, -0.5, -0.5));
        // The arrow is the disc's cut-out: dark on a light disc, white on a dark one.
        const QColor cut = c.lightness() > 150 ? QColor(24, 24, 28) : QColor(Qt::white);
        QPen w(cut, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(w);
        p.setBrush(Qt::NoBrush);
        // The shaft stops at 0.66, past the head's back edge at 0.62, so the two overlap without a
        // gap.
        p.drawPolyline(QPolygonF({at(b, 0.36, 0.74), at(b, 0.36, 0.48), at(b, 0.66, 0.48)}));
        p.setBrush(cut);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({at(b, 0.62, 0.34), at(b, 0.78, 0.48), at(b, 0.62, 0.62)}));
    } else if (name == "link") {
        // With the origin in the middle, the turn is about the centre. The links run from -0.46 to
        // 0.04 and from -0.04 to 0.46, so they overlap by 0.08; a corner radius of half the height
        // makes the ends round.
        p.translate(b.center());
        p.rotate(-45);
        const qreal s = b.width();
        p.drawRoundedRect(QRectF(-s * 0.46, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
        p.drawRoundedRect(QRectF(-s * 0.04, -s * 0.15, s * 0.5, s * 0.3), s * 0.15, s * 0.15);
    } else if (name == "mappin.and.ellipse") {
        p.drawEllipse(QRectF(at(b, 0.15, 0.78), at(b, 0.85, 0.98)));
        // The pin's tip is at 0.95 of a box 0.88 high, about 0.84 of the square, which puts it
        // within the ellipse.
        pin(p, QRectF(at(b, 0.2, 0.0), at(b, 0.8, 0.88)), c, false);
    } else if (name == "number") {
        p.drawLine(at(b, 0.38, 0.12), at(b, 0.3, 0.88));
        p.drawLine(at(b, 0.7, 0.12), at(b, 0.62, 0.88));
        p.drawLine(at(b, 0.14, 0.36), at(b, 0.88, 0.36));
        p.drawLine(at(b, 0.12, 0.64), at(b, 0.86, 0.64));
    } else if (name == "exclamationmark.triangle") {
        p.drawPolygon(QPolygonF({at(b, 0.5, 0.08), at(b, 0.94, 0.88), at(b, 0.06, 0.88)}));
        p.drawLine(at(b, 0.5, 0.36), at(b, 0.5, 0.62));
        p.setBrush(c);
        // The pen is still on, so the dot's radius comes to 0.7 plus 0.5 of weight, wider than the
        // stroke above it.
        p.drawEllipse(at(b, 0.5, 0.76), weight * 0.7, weight * 0.7);
    }
    p.restore();
}

}  // namespace brevanto::app::schools
