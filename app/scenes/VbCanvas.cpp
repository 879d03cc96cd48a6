/*
 * Renders figures described in view-box units into frames measured in points. render() works out
 * one scale per axis and passes it with the painter to the figure's callback, whose helpers scale
 * the geometry themselves before painting. The painter therefore stays unscaled, which keeps line
 * widths even when the two axes differ.
 */
#include "app/scenes/VbCanvas.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace brevanto::app {

void VbCanvas::render(QPainter& painter, QPointF topLeft) const {
    if (!draw || width <= 0 || height <= 0 || viewBoxW <= 0 || viewBoxH <= 0) return;
    painter.save();
    painter.translate(topLeft);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // A frame 140 wide over a view box of 70 gives sx = 2.
    Vb v{&painter, width / viewBoxW, height / viewBoxH};
    draw(v);
    painter.restore();
}

QImage VbCanvas::toImage(qreal dpr, int margin) const {
    // The margin is in points and counts on both sides: width 60 with margin 2 at dpr 1.5 needs 96
    // pixels. At least one pixel is kept so that an empty figure still yields a valid image.
    const int w = std::max(1, int(std::ceil((width + 2 * margin) * dpr)));
    const int h = std::max(1, int(std::ceil((height + 2 * margin) * dpr)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    render(p, QPointF(margin, margin));
    return image;
}

QColor rgb(double r, double g, double b, double opacity) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(opacity, 0.0, 1.0)));
}

namespace vb {

QPainterPath rect(double x, double y, double w, double h) {
    QPainterPath p;
    p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath ellipse(double x, double y, double w, double h) {
    QPainterPath p;
    p.addEllipse(QRectF(x, y, w, h));
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) p.moveTo(pt); else p.lineTo(pt);
        first = false;
    }
    // Closing the path also joins the last corner to the first when the outline is stroked.
    p.closeSubpath();
    return p;
}

QPainterPath line(QPointF a, QPointF b) {
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

QPainterPath scaled(const Vb& v, const QPainterPath& shape) {
    QPainterPath out = QTransform::fromScale(v.sx, v.sy).map(shape);
    // Painter paths start with the odd-even rule, which would leave holes where subpaths overlap.
    out.setFillRule(Qt::WindingFill);
    return out;
}

static void fillPoints(Vb& v, const QPainterPath& pts, QColor color) {
    if (color.alpha() == 0) return;
    v.ctx->fillPath(pts, color);
}

static void strokePoints(Vb& v, const QPainterPath& pts, QColor color, double width, Qt::PenCapStyle cap,
                         Qt::PenJoinStyle join) {
    // Width 0 has to stop here, because Qt draws a zero-width pen as a thin visible line.
    if (width <= 0 || color.alpha() == 0 || v.sx <= 0) return;
    QPen pen(color, width * v.sx, Qt::SolidLine, cap, join);
    v.ctx->strokePath(pts, pen);
}

void fill(Vb& v, const QPainterPath& shape, QColor color) { fillPoints(v, scaled(v, shape), color); }

void stroke(Vb& v, const QPainterPath& shape, QColor color, double width, Qt::PenCapStyle cap,
            Qt::PenJoinStyle join) {
    strokePoints(v, scaled(v, shape), color, width, cap, join);
}

void paint(Vb& v, const QPainterPath& shape, QColor fillColor, QColor strokeColor, double strokeWidth,
           Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    const QPainterPath pts = scaled(v, shape);
    fillPoints(v, pts, fillColor);
    // The default QColor is invalid and means no outline.
    if (strokeColor.isValid()) strokePoints(v, pts, strokeColor, strokeWidth, cap, join);
}

void circle(Vb& v, double cx, double cy, double r, QColor fillColor, QColor strokeColor, double strokeWidth) {
    QPainterPath pts;
    pts.setFillRule(Qt::WindingFill);
    // The centre follows both scales but the radius only sx, so circles stay round. With sx 2, sy
    // 3, centre (10, 10) and r 5, the box starts at (10, 20) and is 20 × 20.
    pts.addEllipse(QRectF(cx * v.sx - r * v.sx, cy * v.sy - r * v.sx, 2 * r * v.sx, 2 * r * v.sx));
    fillPoints(v, pts, fillColor);
    if (strokeColor.isValid()) strokePoints(v, pts, strokeColor, strokeWidth, Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace vb
}  // namespace brevanto::app
