/*
 * Builds the outlines of rounded shapes and helps painting code deal with the device beneath a
 * painter. The device helpers ask the paint engine first, since a widget's painting may be
 * redirected to another device than the one the painter names.
 */
#include "app/design/Shapes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace brevanto::app {
namespace {

// A corner starts 1.28 r from the corner point; control points at 0.354 r put the curve's midpoint
// where a circular arc of radius r would pass.
constexpr qreal kReach = 1.28;
constexpr qreal kControl = 0.354;

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& r, qreal radius) {
    QPainterPath path;
    if (r.isEmpty()) return path;
    radius = std::max<qreal>(0, radius);
    const qreal half = std::min(r.width(), r.height()) / 2;
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    // In a 100 by 40 rectangle half the short side is 20: radius 15 needs 19.2 and keeps the long
    // corners, radius 16 needs 20.48 and gets circular arcs. The arcs' radius is capped at half so
    // that they cannot overlap.
    if (radius * kReach > half) {
        const qreal rr = std::min(radius, half);
        path.addRoundedRect(r, rr, rr);
        return path;
    }
    const qreal d = radius * kReach;
    const qreal e = radius * kControl;
    const qreal l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
    path.moveTo(l + d, t);
    path.lineTo(ri - d, t);
    path.cubicTo(ri - e, t, ri, t + e, ri, t + d);
    path.lineTo(ri, b - d);
    path.cubicTo(ri, b - e, ri - e, b, ri - d, b);
    path.lineTo(l + d, b);
    path.cubicTo(l + e, b, l, b - e, l, b - d);
    path.lineTo(l, t + d);
    path.cubicTo(l, t + e, l + e, t, l + d, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    if (r.isEmpty()) return path;
    const qreal rr = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, rr, rr);
    return path;
}

}  // namespace brevanto::app

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace brevanto::app {

qreal paintDevicePixelRatio(const QPainter& painter) {
    if (const QPaintEngine* e = painter.paintEngine(); e && e->paintDevice()) return e->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

const QImage* paintedImage(const QPainter& painter, const QRect& inDevice) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // A clip on the painter may have kept this paint from reaching some of the pixels, so nothing
    // is promised then.
    if (!device || device->devType() != QInternal::Image || painter.hasClipping()) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    // Outside this paint lies an older frame.
    const QRegion painted = engine->systemClip();
    // An empty system clip means no restriction. Otherwise subtracting it from the wanted area
    // must leave nothing.
    if (!image->rect().contains(inDevice) || (!painted.isEmpty() && !(QRegion(inDevice) - painted).isEmpty()))
        return nullptr;
    return image;
}

void paintInBands(QPainter& painter, const QRect& area, int rows, const std::function<void()>& draw) {
    // A step of zero or less would never reach the bottom.
    rows = std::max(1, rows);
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        // The last band is cut to fit: 10 rows in bands of 4 give 4, 4 and 2. That band's clip is
        // still set on return, so a caller that draws more must save and restore the painter.
        painter.setClipRect(QRect(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y)));
        draw();
    }
}

}  // namespace brevanto::app
