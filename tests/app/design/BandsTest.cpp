/*
 * Paints each shape twice on equal canvases, once directly and once through paintInBands, and
 * requires identical pixels. Around the banded painting it also reads how often the thread gave up
 * the processor, which must not happen at all. Both checks run at single and double pixel density.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <sys/resource.h>

#include <functional>

#include "app/design/Shapes.h"

using namespace brevanto::app;

namespace {
// Counts voluntary context switches, which happen when a thread blocks, for the calling thread
// only. The count runs from the thread's start, so only the difference between two readings means
// anything.
long waitsSoFar() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}
}  // namespace

// Drawn in bands, the antialiased shapes of the pager's arrows and the
// compass needle come out as drawn in one pass, and the painting thread
// does not wait for Qt's pool.
TEST(PaintInBands, DrawsWhatOnePassDrawsWithoutWaiting) {
    // The half-unit inset puts the one-unit ring pen exactly on the canvas edge, covering 0 to 64.
    const QRectF circle(0.5, 0.5, 63, 63);
    struct Case {
        const char* name;
        int rows;
        std::function<void(QPainter&)> draw;
    } cases[] = {
        {"translucent disc", 3,
         [&](QPainter& p) {
             p.setPen(Qt::NoPen);
             // Being translucent, a pixel painted by two bands would come out darker than in one
             // pass.
             p.setBrush(QColor(0, 0, 0, 89));
             p.drawEllipse(circle);
         }},
        {"ring", 1, [&](QPainter& p) {
             p.setPen(QPen(QColor(255, 255, 255, 60), 1));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(circle);
         }},
        {"chevron", 3, [&](QPainter& p) {
             p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(28, 20), QPointF(36, 32), QPointF(28, 44)}));
         }},
        {"turned needle", 6, [&](QPainter& p) {
             p.translate(32, 32);
             p.rotate(37);
             QPainterPath north;
             north.moveTo(0, -26);
             north.lineTo(-5, 0);
             north.lineTo(5, 0);
             north.closeSubpath();
             p.fillPath(north, QColor(240, 120, 30, 200));
         }},
    };
    for (const qreal dpr : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(dpr)) + "x");
            auto canvas = [&] {
                // At density 2 the image has 128 by 128 pixels, while the shapes keep their
                // 64-unit coordinates.
                QImage img(QSize(64, 64) * dpr, QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(dpr);
                img.fill(QColor(40, 60, 120));
                return img;
            };
            QImage whole = canvas();
            {
                QPainter p(&whole);
                p.setRenderHint(QPainter::Antialiasing);
                c.draw(p);
            }
            QImage banded = canvas();
            long waits = 0;
            {
                QPainter p(&banded);
                p.setRenderHint(QPainter::Antialiasing);
                // Read after the painter is set up, so only the banded painting is measured.
                const long before = waitsSoFar();
                paintInBands(p, QRect(0, 0, 64, 64), c.rows, [&] {
                    // The needle moves and turns the painter. Without restoring, a repeated call
                    // would start from the turned state, at 74 degrees instead of 37.
                    p.save();
                    c.draw(p);
                    p.restore();
                });
                waits = waitsSoFar() - before;
            }
            // Exact comparison with no tolerance, so one differing edge pixel fails.
            EXPECT_EQ(banded, whole);
            EXPECT_EQ(waits, 0);
        }
    }
}
