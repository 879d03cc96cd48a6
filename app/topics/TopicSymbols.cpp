/*
 * Draws small icons with QPainter, choosing the shape by comparing the name with a chain of fixed
 * strings. Shapes are given as fractions of a square's side, so one set of numbers serves any
 * size. Drawing starts with a round-ended pen and no brush, and a branch that needs a thinner line
 * or a solid fill sets its own. The painter's state is saved first and restored last, so the
 * caller's pen, brush and render hints survive.
 */
#include "app/topics/TopicSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brevanto::app {

void TopicSymbols::paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    // The shorter side sets the scale, so a symbol is never stretched: a box of 40 by 20 at the
    // origin gives s = 20 and a square from (10, 0) to (30, 20), where at(0.5, 0.5) is (20, 10).
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // Widths scale with the square but stop at 1.2, so small symbols stay visible: at s = 10 a
    // factor of 0.07 would give 0.7 and is raised.
    auto pen = [&](qreal w) { return QPen(color, std::max<qreal>(1.2, s * w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(0.12));
    if (name == "chevron.left") {
        p.drawPolyline(QPolygonF({at(0.62, 0.14), at(0.3, 0.5), at(0.62, 0.86)}));
    } else if (name == "chevron.right") {
        p.drawPolyline(QPolygonF({at(0.38, 0.14), at(0.7, 0.5), at(0.38, 0.86)}));
    } else if (name == "arrow.right") {
        p.drawLine(at(0.12, 0.5), at(0.86, 0.5));
        p.drawPolyline(QPolygonF({at(0.56, 0.2), at(0.86, 0.5), at(0.56, 0.8)}));
    } else if (name == "arrow.up.right.square") {
        p.setPen(pen(0.08));
        p.drawRoundedRect(QRectF(at(0.1, 0.1), QSizeF(s * 0.8, s * 0.8)), s * 0.18, s * 0.18);
        p.drawLine(at(0.34, 0.66), at(0.66, 0.34));
        p.drawPolyline(QPolygonF({at(0.42, 0.34), at(0.66, 0.34), at(0.66, 0.58)}));
    } else if (name == "text.book.closed") {
        p.setPen(pen(0.07));
        p.drawRoundedRect(QRectF(at(0.2, 0.08), QSizeF(s * 0.62, s * 0.84)), s * 0.08, s * 0.08);
        p.drawLine(at(0.32, 0.08), at(0.32, 0.92));
        for (qreal y : {0.32, 0.46, 0.6}) p.drawLine(at(0.44, y), at(0.7, y));
    } else if (name == "rectangle.grid.1x2") {
        p.setPen(pen(0.08));
        p.drawRoundedRect(QRectF(at(0.12, 0.12), QSizeF(s * 0.76, s * 0.32)), s * 0.08, s * 0.08);
        p.drawRoundedRect(QRectF(at(0.12, 0.56), QSizeF(s * 0.76, s * 0.32)), s * 0.08, s * 0.08);
    } else if (name == "square.grid.2x2") {
        p.setPen(pen(0.08));
        // Cells start at 0.12 and 0.56 and are 0.32 wide, so both margins and the gap between them
        // come to 0.12.
        for (qreal x : {0.12, 0.56})
            for (qreal y : {0.12, 0.56}) p.drawRoundedRect(QRectF(at(x, y), QSizeF(s * 0.32, s * 0.32)), s * 0.07, s * 0.07);
    } else if (name == "globe.europe.africa") {
        p.setPen(pen(0.07));
        p.drawEllipse(r.center(), s * 0.42, s * 0.42);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The last curve ends at the starting point, which closes the outline for the fill.
        QPainterPath land;
        land.moveTo(at(0.42, 0.16));
        land.cubicTo(at(0.6, 0.14), at(0.7, 0.3), at(0.58, 0.38));
        land.cubicTo(at(0.7, 0.46), at(0.66, 0.7), at(0.54, 0.84));
        land.cubicTo(at(0.44, 0.7), at(0.36, 0.56), at(0.42, 0.46));
        land.cubicTo(at(0.3, 0.42), at(0.28, 0.26), at(0.42, 0.16));
        p.drawPath(land);
    } else if (name == "flag.checkered") {
        p.setPen(pen(0.07));
        p.drawLine(at(0.2, 0.1), at(0.2, 0.92));
        p.setPen(Qt::NoPen);
        const qreal cell = 0.16;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                QColor c = color;
                // Squares with an odd i + j keep 35 percent of the colour's own alpha, so the
                // pattern also holds for a translucent colour.
                if ((i + j) % 2) c.setAlphaF(c.alphaF() * 0.35);
                p.fillRect(QRectF(at(0.24 + i * cell, 0.12 + j * cell), QSizeF(s * cell, s * cell)), c);
            }
    } else if (name == "checkmark.circle.fill" || name == "xmark.circle.fill") {
        // Ring and mark in the one colour: the row behind is correctBg or wrongBg.
        p.setPen(pen(0.09));
        p.drawEllipse(r.center(), s * 0.42, s * 0.42);
        p.setPen(pen(0.11));
        if (name == "checkmark.circle.fill") p.drawPolyline(QPolygonF({at(0.3, 0.52), at(0.45, 0.66), at(0.7, 0.36)}));
        else {
            p.drawLine(at(0.34, 0.34), at(0.66, 0.66));
            p.drawLine(at(0.66, 0.34), at(0.34, 0.66));
        }
    } else if (name == "paperplane.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({at(0.06, 0.46), at(0.94, 0.1), at(0.6, 0.92), at(0.46, 0.56)}));
    }
    p.restore();
}

}  // namespace brevanto::app
