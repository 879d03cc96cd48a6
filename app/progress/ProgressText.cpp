/*
 * Supplies the fonts, strings and symbol drawings that the progress screens share. The text styles
 * differ only in the pixel size they pass to one local font builder, while the caller may choose
 * the weight. An accuracy becomes a whole number first and text second, so number and label agree.
 * Symbols are vector shapes scaled to the box they are given, apart from two that are forwarded to
 * HomeSymbols.
 */
#include "app/progress/ProgressText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/home/HomeArt.h"
#include "app/home/HomeText.h"

namespace brevanto::app {
namespace progress_text {
namespace {
// Sizes are in pixels, so the text does not follow the screen's logical DPI as a point size would.
// No family is set, which leaves the application's default font.
QFont sys(qreal size, QFont::Weight w) {
    QFont f;
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(w);
    return f;
}
}  // namespace

QString ui(const std::string& lang, std::string_view key) { return home_text::ui(lang, key); }
QString q(const std::string& s) { return QString::fromStdString(s); }

int percentOf(float accuracy) {
    const float p = accuracy * 100.0f;
    // NaN and infinity must leave here, because converting them to int is undefined.
    if (!std::isfinite(p)) return 0;
    return int(std::trunc(p));
}
QString percentText(float accuracy) { return QString::number(percentOf(accuracy)) + QStringLiteral(" %"); }

QFont caption(QFont::Weight w) { return sys(10, w); }
QFont caption2(QFont::Weight w) { return sys(9, w); }
QFont footnote(QFont::Weight w) { return sys(10, w); }
QFont subheadline(QFont::Weight w) { return sys(11, w); }
QFont callout(QFont::Weight w) { return sys(12, w); }
QFont body(QFont::Weight w) { return sys(13, w); }
QFont headline(QFont::Weight w) { return sys(13, w); }
QFont title3(QFont::Weight w) { return sys(15, w); }
QFont title(QFont::Weight w) { return sys(22, w); }
QFont spaced(QFont font, qreal points) { return QVFont::tracked(font, points); }

}  // namespace progress_text

void ProgressSymbols::paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    if (name == "chevron.right" || name == "bubble.left.and.bubble.right.fill") {
        HomeSymbols::paint(p, name, box, color);
        return;
    }
    const qreal s = std::min(box.width(), box.height());
    // A centred square on the shorter side keeps the proportions: a 20 × 10 box is drawn in a 10 ×
    // 10 square that starts 5 from the left.
    const QRectF r(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    // Maps unit coordinates, with y pointing down, into that square.
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // The floor keeps small symbols legible: at s = 10 the share would be 1.1, so 1.2 is used.
    const qreal w = std::max<qreal>(1.2, s * 0.11);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == "chevron.left") {
        p.setPen(QPen(color, std::max<qreal>(1.4, s * 0.16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({at(0.65, 0.15), at(0.32, 0.5), at(0.65, 0.85)}));
    } else if (name == "tablecells") {
        const QRectF t(at(0.08, 0.18), at(0.92, 0.82));
        p.drawRoundedRect(t, s * 0.08, s * 0.08);
        p.drawLine(QPointF(t.left(), t.center().y()), QPointF(t.right(), t.center().y()));
        p.drawLine(at(0.08, 0.39), at(0.92, 0.39));
        p.drawLine(QPointF(t.center().x(), t.top()), QPointF(t.center().x(), t.bottom()));
    } else if (name == "chart.bar" || name == "chart.bar.xaxis") {
        // Without a pen the bars keep their exact width; an outline would thicken them.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const bool axis = name == "chart.bar.xaxis";
        // With an axis the bars stand higher, which leaves room for the line at 0.88. The tallest
        // then reaches up to 0.74 − 0.55 = 0.19.
        const qreal base = axis ? 0.74 : 0.86;
        const qreal heights[3] = {0.3, 0.55, 0.42};
        const qreal xs[3] = {0.14, 0.41, 0.68};
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(at(xs[i], base - heights[i]), at(xs[i] + 0.2, base)), s * 0.04, s * 0.04);
        if (axis) {
            p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(at(0.06, 0.88), at(0.94, 0.88));
        }
    } else if (name == "chart.xyaxis.line") {
        p.drawPolyline(QPolygonF({at(0.1, 0.08), at(0.1, 0.9), at(0.94, 0.9)}));
        p.drawPolyline(QPolygonF({at(0.22, 0.7), at(0.42, 0.45), at(0.6, 0.58), at(0.88, 0.22)}));
    }
    p.restore();
}

}  // namespace brevanto::app
