/*
 * Draws what the round screens share: a plain sky, a thin scroll bar, point-sized fonts and a set
 * of line symbols. A symbol function gets a rectangle and places its shape mostly by fractions of
 * it, while some insets, radii and pen widths are fixed numbers. Those that paint save the painter
 * first and restore it last, so pen and brush don't leak to the caller; heart only builds a path.
 * SymbolButton holds no shape itself: its paint event hands painter, rectangle and current theme
 * to a stored callback.
 */
#include "app/round/RoundWidgets.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/design/QVFont.h"

namespace brevanto::app {

// Writes the colour into the style sheet as text, so a bar already styled keeps its old colour
// until this is called again with the new theme.
void slimScrollIndicator(QAbstractScrollArea* area, const PalomirThemeColors& theme) {
    QColor thumb = Color(theme.tokens.softText);
    thumb.setAlphaF(0.45f);
    const QString c = QStringLiteral("rgba(%1,%2,%3,%4)")
                          .arg(thumb.red())
                          .arg(thumb.green())
                          .arg(thumb.blue())
                          .arg(thumb.alphaF(), 0, 'f', 2);
    // Zero-height line controls remove the arrow buttons; the 28px minimum keeps the thumb large
    // enough to grab when the content is very long.
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:transparent;border:none;width:10px;margin:4px 2px 4px 0;}"
                       "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:28px;margin:0 1px;}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}")
            .arg(c));
}


// Opens its own painter on the widget, so call it from w's paint event and with no other painter
// active there.
void paintPlainSky(QWidget* w, const QRect& area) {
    QPainter p(w);
    const auto sky = palomirTheme(w).sky();
    if (sky.isEmpty()) return;
    // The gradient spans the whole widget, not just the area, so a partial repaint matches the
    // pixels around it.
    QLinearGradient g(0, 0, 0, w->height());
    // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour goes to 0, which
    // avoids dividing by zero.
    for (int i = 0; i < sky.size(); ++i) g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
    p.fillRect(area, g);
}

namespace rstyle {
namespace {
QFont sys(qreal size, QFont::Weight w) {
    QFont f;
    f.setPointSizeF(size);
    f.setWeight(w);
    return f;
}
}  // namespace
QFont largeTitle(QFont::Weight w) { return sys(26, w); }
QFont title(QFont::Weight w) { return sys(22, w); }
QFont title2() { return sys(17, QFont::Normal); }
QFont title3() { return sys(15, QFont::Normal); }
QFont headline(QFont::Weight w) { return sys(13, w); }
QFont body() { return sys(13, QFont::Normal); }
QFont callout(QFont::Weight w) { return sys(12, w); }
QFont subheadline(QFont::Weight w) { return sys(11, w); }
QFont footnote() { return sys(10, QFont::Normal); }
QFont caption(QFont::Weight w) { return sys(10, w); }
QFont caption2() { return sys(10, QFont::Normal); }
}  // namespace rstyle

QFont withSpacing(QFont f, qreal points) { return QVFont::tracked(f, points); }

// ---- symbols ----

namespace symbol {
namespace {
QPen strokePen(const QColor& c, qreal w) {
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Strokes the open line through `points`, given as fractions of `r`.
void strokeLine(QPainter& p, const QRectF& r, const QColor& c, qreal width, std::initializer_list<QPointF> points) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(c, width));
    QPainterPath path;
    for (const QPointF& f : points) {
        // For a 20 by 20 rectangle at the origin, the check mark's first point (0.18, 0.55)
        // becomes (3.6, 11).
        const QPointF at(r.left() + f.x() * r.width(), r.top() + f.y() * r.height());
        if (path.elementCount() == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    p.drawPath(path);
    p.restore();
}
}  // namespace

void xmark(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(c, width));
    const QRectF s = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.drawLine(s.topLeft(), s.bottomRight());
    p.drawLine(s.topRight(), s.bottomLeft());
    p.restore();
}

void checkmark(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    strokeLine(p, r, c, width, {{0.18, 0.55}, {0.42, 0.78}, {0.84, 0.26}});
}

void chevronRight(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    strokeLine(p, r, c, width, {{0.35, 0.2}, {0.68, 0.5}, {0.35, 0.8}});
}

// Mirror of chevronRight: each x is 1 minus its counterpart, as 0.32 is 1 - 0.68. Change both
// together.
void chevronLeft(QPainter& p, const QRectF& r, const QColor& c, qreal width) {
    strokeLine(p, r, c, width, {{0.65, 0.2}, {0.32, 0.5}, {0.65, 0.8}});
}

// Runs from the bottom tip up the left lobe to the notch, then down the mirrored right lobe.
// Control points reach a tenth of the width outside r, but the curve itself stays inside.
QPainterPath heart(const QRectF& r) {
    QPainterPath path;
    const qreal w = r.width(), h = r.height(), x = r.left(), y = r.top();
    path.moveTo(x + w / 2, y + h * 0.95);
    path.cubicTo(x - w * 0.1, y + h * 0.5, x + w * 0.05, y - h * 0.05, x + w / 2, y + h * 0.25);
    path.cubicTo(x + w * 0.95, y - h * 0.05, x + w * 1.1, y + h * 0.5, x + w / 2, y + h * 0.95);
    return path;
}

void book(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(c, 1.4));
    const QRectF s = r.adjusted(1, 2, -1, -2);
    p.drawRoundedRect(s, 2, 2);
    p.drawLine(QPointF(s.left() + s.width() * 0.3, s.top()), QPointF(s.left() + s.width() * 0.3, s.bottom()));
    p.restore();
}

void antenna(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(c, 1.4));
    const QPointF m = r.center();
    p.drawEllipse(m, 1.5, 1.5);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: 135 to 225
    // faces left, -45 to 45 faces right. In a 20 wide box the radii are 4 and 8.
    for (int i = 1; i <= 2; ++i) {
        const qreal rad = i * r.width() * 0.2;
        const QRectF arc(m.x() - rad, m.y() - rad, 2 * rad, 2 * rad);
        p.drawArc(arc, 135 * 16, 90 * 16);
        p.drawArc(arc, -45 * 16, 90 * 16);
    }
    p.restore();
}

void photo(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(c, 2));
    p.drawRoundedRect(r, 4, 4);
    QPainterPath hill;
    hill.moveTo(r.left() + 3, r.bottom() - 3);
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.65);
    hill.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.5);
    hill.lineTo(r.right() - 3, r.bottom() - 3);
    p.drawPath(hill);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.28), r.width() * 0.06,
                  r.width() * 0.06);
    p.restore();
}
void stopwatch(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(r.width(), r.height());
    // Scales with the shorter side but never goes thinner than 1.2, a floor that takes over below
    // a side of about 10.9.
    const qreal lw = std::max<qreal>(1.2, s * 0.11);
    // Sits 7% low to leave room for the crown, whose bar ends up 0.41 of the side above the box
    // centre.
    const QPointF m(r.center().x(), r.center().y() + s * 0.07);
    const qreal rad = s * 0.38;
    p.setPen(strokePen(c, lw));
    // drawEllipse would fill the dial with whatever brush the caller had set.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(m, rad, rad);
    // Crown and side button.
    p.drawLine(QPointF(m.x(), m.y() - rad), QPointF(m.x(), m.y() - rad - s * 0.08));
    p.drawLine(QPointF(m.x() - s * 0.1, m.y() - rad - s * 0.1), QPointF(m.x() + s * 0.1, m.y() - rad - s * 0.1));
    // Equal offsets on both axes put the button between 1.10 and 1.34 radii from the centre, just
    // outside the dial at its upper right.
    p.drawLine(QPointF(m.x() + rad * 0.78, m.y() - rad * 0.78), QPointF(m.x() + rad * 0.95, m.y() - rad * 0.95));
    // Hand at about ten past.
    p.drawLine(m, QPointF(m.x() + rad * 0.45, m.y() - rad * 0.5));
    p.restore();
}

void flame(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(r.width(), r.height());
    // Centres a square in r, so the flame isn't stretched; the helper below maps 0 to 1 onto it.
    const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * s, b.top() + y * s); };
    QPainterPath outer;
    outer.moveTo(at(0.5, 0.04));
    outer.cubicTo(at(0.62, 0.24), at(0.86, 0.38), at(0.86, 0.64));
    outer.cubicTo(at(0.86, 0.84), at(0.7, 0.97), at(0.5, 0.97));
    outer.cubicTo(at(0.3, 0.97), at(0.14, 0.84), at(0.14, 0.64));
    outer.cubicTo(at(0.14, 0.5), at(0.22, 0.4), at(0.3, 0.33));
    outer.cubicTo(at(0.32, 0.44), at(0.36, 0.5), at(0.42, 0.53));
    outer.cubicTo(at(0.4, 0.36), at(0.44, 0.2), at(0.5, 0.04));
    p.fillPath(outer, c);
    // The bright core keeps it reading as a flame, not a drop.
    QPainterPath core;
    core.moveTo(at(0.5, 0.52));
    core.cubicTo(at(0.58, 0.62), at(0.68, 0.7), at(0.66, 0.8));
    core.cubicTo(at(0.64, 0.9), at(0.57, 0.93), at(0.5, 0.93));
    core.cubicTo(at(0.43, 0.93), at(0.35, 0.89), at(0.35, 0.8));
    core.cubicTo(at(0.35, 0.7), at(0.45, 0.64), at(0.5, 0.52));
    QColor light = c.lighter(165);
    // Tied to c's own alpha, so a faded flame keeps a faded core.
    light.setAlphaF(c.alphaF() * 0.9);
    p.fillPath(core, light);
    p.restore();
}

}  // namespace symbol

// ---- SymbolButton ----

SymbolButton::SymbolButton(Painter painter, QSize size, QWidget* parent)
    : QAbstractButton(parent), painter_(std::move(painter)), size_(size) {
    setCursor(Qt::PointingHandCursor);
    // Keeps Tab and clicks from moving the keyboard focus to the button.
    setFocusPolicy(Qt::NoFocus);
}

// The callback must not be empty, as calling an empty std::function throws. The press opacity is
// set first so it dims what the callback draws, unless that sets an opacity of its own.
void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.6);
    painter_(p, QRectF(rect()), palomirTheme(this));
}

}  // namespace brevanto::app
