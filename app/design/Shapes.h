#pragma once

#include <QPainterPath>
#include <QRectF>

#include <functional>

class QImage;

namespace brevanto::app {

// A rounded rectangle with continuous corners: each corner eases from the straight edge into its
// curve instead of meeting a circular arc abruptly. Falls back to circular arcs when the rectangle
// is too small for the longer corner (capsules).
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// Fully rounded ends along the shorter side.
QPainterPath capsule(const QRectF& rect);

}  // namespace brevanto::app

class QPainter;

namespace brevanto::app {

// Pixel density of what a painter really draws on (a widget rendered into a 2x image reports the
// image's density here, not the screen's).
qreal paintDevicePixelRatio(const QPainter& painter);
// The image a paint draws into, when this paint covers all of `inDevice`
// (device pixels) on it, so that what lies there can be read; else none.
const QImage* paintedImage(const QPainter& painter, const QRect& inDevice);
// Calls `draw` once for each band of `rows` rows (points) of `area`, under
// a clip of that band. The raster engine splits a fill of some hundred
// spans over Qt's pool and waits for it, milliseconds in a frame when the
// pool's threads must wake first; a band stays on this thread. A solid
// shape gives a few spans per device row; an antialiased edge that runs
// nearly along the rows (the top of a ring) one per pixel, so it needs
// bands of a single row. The clip replaces the painter's own.
void paintInBands(QPainter& painter, const QRect& area, int rows, const std::function<void()>& draw);

}  // namespace brevanto::app
