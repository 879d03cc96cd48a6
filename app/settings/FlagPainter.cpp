/*
 * Paints a language's flag by turning its code into a region and handing that to the shared region
 * art; when that call returns false, a white flag on a pole is drawn in the box instead.
 */
#include "app/settings/FlagPainter.h"

#include <QPainterPath>

#include "app/design/FlagArt.h"
#include "app/settings/PalomirCatalog.h"

namespace brevanto::app {

namespace {

void whiteFlag(QPainter& p, const QRectF& r) {
    // The pole is 8% of the height but at least 1 wide: a box 10 high gets 1, not 0.8.
    p.setPen(QPen(QColor(0x8A, 0x8A, 0x8A), std::max<qreal>(1, r.height() * 0.08)));
    p.drawLine(QPointF(r.left() + r.width() * 0.12, r.top()), QPointF(r.left() + r.width() * 0.12, r.bottom()));
    QPainterPath cloth;
    const QRectF c(r.left() + r.width() * 0.16, r.top() + r.height() * 0.04, r.width() * 0.78, r.height() * 0.6);
    cloth.moveTo(c.topLeft());
    cloth.quadTo(c.center().x(), c.top() + c.height() * 0.2, c.right(), c.top());
    cloth.lineTo(c.bottomRight());
    cloth.quadTo(c.center().x(), c.bottom() + c.height() * 0.2, c.left(), c.bottom());
    cloth.closeSubpath();
    p.fillPath(cloth, Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 70), 0.8));
    p.drawPath(cloth);
}

}  // namespace

void paintLanguageFlag(QPainter& p, const QRectF& r, const std::string& code) {
    if (paintRegionFlag(p, r, PalomirCatalog::flagRegion(code))) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    whiteFlag(p, r);
    p.restore();
}

}  // namespace brevanto::app
