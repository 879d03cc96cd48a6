#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <functional>
#include <initializer_list>

#include "app/design/Theme.h"

class QPainter;

namespace brevanto::app {

// The drawing context a figure receives: the painter of the current pass and the points per
// view-box unit on each axis. Valid only while the canvas renders.
struct Vb {
    QPainter* ctx = nullptr;
    double sx = 0;
    double sy = 0;
};

// A figure drawn in its own view box and shown in a width × height frame. The mapping is not
// aspect-preserving; the view-box origin is the frame's top-left corner.
struct VbCanvas {
    double width = 0;
    double height = 0;
    double viewBoxW = 1;
    double viewBoxH = 1;
    std::function<void(Vb&)> draw;

    // Draws with the frame's top-left at `topLeft` (points); leaves the painter as it found it.
    void render(QPainter& painter, QPointF topLeft = {}) const;
    // The figure alone on a transparent image of the frame's size (times dpr), for caches and tests.
    QImage toImage(qreal dpr = 1.0, int margin = 0) const;
};

// sRGB components 0..1, as the art writes them.
QColor rgb(double r, double g, double b, double opacity = 1.0);

// Paint helpers on a Vb. Shapes are given in view-box units; circles take their radius on the
// horizontal scale for both axes; line widths are view-box units times sx. Fills use the
// non-zero rule; strokes have flat caps and miter joins unless told otherwise.
namespace vb {

QPainterPath rect(double x, double y, double w, double h);
QPainterPath ellipse(double x, double y, double w, double h);
QPainterPath polygon(std::initializer_list<QPointF> points);
QPainterPath line(QPointF a, QPointF b);

// Fills the shape unless `fill` is fully transparent, then strokes it when `strokeWidth` > 0.
void paint(Vb& v, const QPainterPath& shape, QColor fill, QColor stroke = {}, double strokeWidth = 0,
           Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin);
void fill(Vb& v, const QPainterPath& shape, QColor color);
void stroke(Vb& v, const QPainterPath& shape, QColor color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
            Qt::PenJoinStyle join = Qt::MiterJoin);
void circle(Vb& v, double cx, double cy, double r, QColor fill, QColor stroke = {}, double strokeWidth = 0);

// A shape in points (already scaled); used where the art needs a rotated or offset context.
QPainterPath scaled(const Vb& v, const QPainterPath& shape);

}  // namespace vb
}  // namespace brevanto::app
