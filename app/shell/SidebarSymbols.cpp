/*
 * Draws one sidebar icon, chosen by comparing the symbol's name, as strokes in a single colour.
 * All coordinates lie on a small fixed grid that the painter's transform stretches to the given
 * box, so the shapes need no knowledge of the real size. Branches may change the brush freely,
 * because the painter's state is saved at the start and restored at the end.
 */
#include "app/shell/SidebarSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>


namespace brevanto::app {

void paintSidebarSymbol(QPainter& p, const QRectF& box, std::string_view symbol, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on an 18 × 18 grid.
    p.translate(box.topLeft());
    // The pen is scaled too: in a 36 × 36 box the factor is 2 and the 1.5 stroke becomes 3 wide. A
    // box that is not square stretches the drawing.
    p.scale(box.width() / 18.0, box.height() / 18.0);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (symbol == "gauge.with.dots.needle.67percent") {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at 200° and runs 220° clockwise over the top to -20°, leaving the dial open
        // below. Its centre (9, 10) is where the needle starts.
        p.drawArc(QRectF(2, 3, 14, 14), 200 * 16, -220 * 16);
        p.drawLine(QPointF(9, 10), QPointF(12.5, 6));
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 10), 1.3, 1.3);
    } else if (symbol == "point.topleft.down.to.point.bottomright.curvepath") {
        QPainterPath path(QPointF(4, 4));
        path.cubicTo(QPointF(16, 4), QPointF(2, 14), QPointF(14, 14));
        p.drawPath(path);
        p.setBrush(color);
        p.drawEllipse(QPointF(4, 4), 1.8, 1.8);
        p.drawEllipse(QPointF(14, 14), 1.8, 1.8);
    } else if (symbol == "book.closed") {
        p.drawRoundedRect(QRectF(4, 2.5, 10.5, 13), 1.5, 1.5);
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 15.5));
    } else if (symbol == "dot.radiowaves.left.and.right") {
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 9), 1.6, 1.6);
        p.setBrush(Qt::NoBrush);
        for (qreal r : {4.0, 7.0}) {
            QRectF arc(9 - r, 9 - r, 2 * r, 2 * r);
            // The right arc spans -40° to 40° and its mirror image on the left 140° to 220°, so
            // the gaps above and below stay open.
            p.drawArc(arc, -40 * 16, 80 * 16);
            p.drawArc(arc, 140 * 16, 80 * 16);
        }
    } else if (symbol == "chart.bar.xaxis") {
        p.drawLine(QPointF(2.5, 15.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(5, 13), QPointF(5, 9));
        p.drawLine(QPointF(9, 13), QPointF(9, 4));
        p.drawLine(QPointF(13, 13), QPointF(13, 7));
    } else if (symbol == "rosette") {
        p.drawEllipse(QPointF(9, 7), 4.5, 4.5);
        p.drawPolyline(QPolygonF({QPointF(6.5, 10.8), QPointF(5.5, 16), QPointF(7.5, 15), QPointF(9, 16.5)}));
        p.drawPolyline(QPolygonF({QPointF(11.5, 10.8), QPointF(12.5, 16), QPointF(10.5, 15), QPointF(9, 16.5)}));
    } else if (symbol == "person.3") {
        for (qreal x : {4.0, 9.0, 14.0}) {
            // The middle head sits 1.5 higher than the outer two. The exact comparison holds
            // because x takes the literal 9.0 unchanged from the list.
            qreal y = x == 9.0 ? 5.0 : 6.5;
            p.drawEllipse(QPointF(x, y), 2.0, 2.0);
            p.drawArc(QRectF(x - 3.2, y + 3.2, 6.4, 7), 0, 180 * 16);
        }
    } else if (symbol == "mappin.and.ellipse") {
        p.drawEllipse(QPointF(9, 6), 3.2, 3.2);
        p.drawLine(QPointF(9, 9.2), QPointF(9, 14));
        p.drawEllipse(QRectF(3.5, 13, 11, 3.5));
    } else if (symbol == "bag") {
        p.drawRoundedRect(QRectF(3.5, 6, 11, 10), 1.5, 1.5);
        // The ellipse's box runs from y 2.5 to 9.5, so its upper half ends at y 6, on the bag's
        // top edge.
        p.drawArc(QRectF(6, 2.5, 6, 7), 0, 180 * 16);
    } else if (symbol == "gearshape") {
        p.drawEllipse(QPointF(9, 9), 2.3, 2.3);
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen points, 22.5° apart, alternate between radius 7.0 (even i) and 5.4 (odd i),
        // which gives eight teeth.
        for (int i = 0; i < teeth * 2; ++i) {
            qreal a = i * M_PI / teeth;
            qreal r = (i % 2 == 0) ? 7.0 : 5.4;
            QPointF pt(9 + r * std::cos(a), 9 + r * std::sin(a));
            if (i == 0) gear.moveTo(pt);
            else gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
    } else {
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 9), 2, 2);
    }
    p.restore();
}

}  // namespace brevanto::app
