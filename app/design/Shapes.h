#pragma once

#include <QPainterPath>
#include <QRectF>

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

}  // namespace brevanto::app
