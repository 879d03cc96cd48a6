#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace brevanto::app {

// Soft drop shadows of rounded shapes, blurred once per size, shape and colour and then reused.
class ShadowCache {
public:
    enum class Shape { Continuous, Capsule };

    // Draws the shadow of `shape` over `rect` (the shape itself, not the shadow's extent), moved by
    // `offset`, blurred by `blurRadius` (Gaussian sigma = radius / 2).
    static void paint(QPainter& painter, const QRectF& rect, Shape shape, qreal cornerRadius, const QColor& color,
                      qreal blurRadius, QPointF offset);

    // How far a shadow reaches beyond its shape (3 sigma).
    static qreal reach(qreal blurRadius) { return blurRadius * 1.5; }

    static int cachedCount();
    // Draw every shadow from a blur of its full size instead of stretching a corner patch.
    static void setNinePatchForTesting(bool enabled);
    static void clear();
};

}  // namespace brevanto::app
