/*
 * Draws a compass and turns its needle toward a heading derived from an index.
 * setHeadingFromIndex() either starts the easing and subscribes to the frame clock, or jumps
 * straight to the target. Each frame asks for a repaint, and the subscription ends once the value
 * has settled. The paint functions are static and take the heading as an argument, so they work
 * without a widget.
 */
#include "app/scenes/CompassView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"

namespace brevanto::app {

CompassView::CompassView(QWidget* parent) : QWidget(parent) {
    setFixedSize(96, 96);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&SceneFrameClock::instance(), &SceneFrameClock::frame, this, [this](double now) {
        update();
        // The repaint is requested before unsubscribing, so the settled position still gets drawn.
        if (heading_.settled(now)) SceneFrameClock::instance().unsubscribe(this);
    });
}

CompassView::~CompassView() { SceneFrameClock::instance().unsubscribe(this); }

void CompassView::setHeadingFromIndex(int index) {
    index_ = index;
    // Not wrapped at 360: going from index 5 to 6 eases from 300 to 360 degrees, a short step
    // forward instead of a long turn back to 0.
    const double target = index * 60.0;
    const double now = SceneFrameClock::instance().now();
    if (sceneAnimates(motion_, ReduceMotion::enabled()) && isVisible()) {
        heading_.setTarget(target, now);
        SceneFrameClock::instance().subscribe(this);
    } else {
        heading_.jumpTo(target);
    }
    update();
}

double CompassView::displayedHeading() const { return heading_.value(SceneFrameClock::instance().now()); }

void CompassView::hideEvent(QHideEvent*) {
    // Finishes a turn in progress, so the needle rests on its target when shown again.
    heading_.jumpTo(heading_.target());
    SceneFrameClock::instance().unsubscribe(this);
}

void CompassView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCompass(p, size(), displayedHeading(), palomirTheme(this));
}

void CompassView::paintCompass(QPainter& p, QSizeF size, double heading, const PalomirThemeColors& theme) {
    paintDial(p, size, theme);
    paintNeedle(p, size, heading, theme);
}

void CompassView::paintDial(QPainter& p, QSizeF size, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    const QColor cardBg = Color(t.cardBg), lineHi = Color(t.lineHi), text = Color(t.text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The radius follows the width alone, so the size should be square; at 96 points it is 44.16.
    // paintNeedle() repeats the formula and must match.
    const double cx = size.width() / 2, cy = size.height() / 2, r = 0.92 * size.width() / 2;
    // Converts a compass bearing to a point: 0 is up and angles grow clockwise, so 90 lands to the
    // right of the centre.
    auto at = [&](double rho, double deg) {
        const double a = deg * std::numbers::pi / 180;
        return QPointF(cx + rho * std::sin(a), cy - rho * std::cos(a));
    };
    p.setPen(QPen(lineHi, 1));
    p.setBrush(cardBg);
    p.drawEllipse(QPointF(cx, cy), r, r);
    for (int i = 0; i < 36; ++i) {
        // Every ninth 10-degree tick falls on 0, 90, 180 or 270 and is longer and thicker.
        const bool major = i % 9 == 0;
        p.setPen(QPen(major ? withOpacity(text, 0.8) : lineHi, major ? 2 : 1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(at(major ? 0.8 * r : 0.92 * r, i * 10.0), at(r, i * 10.0));
    }
    p.setFont(QVFont::mono(11, QFont::DemiBold));
    p.setPen(text);
    const std::pair<const char*, double> letters[] = {{"N", 0}, {"E", 90}, {"S", 180}, {"W", 270}};
    for (auto [letter, deg] : letters) {
        const QPointF c = at(0.62 * r, deg);
        p.drawText(QRectF(c.x() - 10, c.y() - 10, 20, 20), Qt::AlignCenter, QString::fromLatin1(letter));
    }
    p.restore();
}

void CompassView::paintNeedle(QPainter& p, QSizeF size, double heading, const PalomirThemeColors& theme) {
    const QColor text = Color(theme.tokens.text), accent = Color(theme.tokens.accent);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double cx = size.width() / 2, cy = size.height() / 2, r = 0.92 * size.width() / 2;
    p.save();
    p.translate(cx, cy);
    // Both halves are drawn upright and turned together; a positive angle is clockwise here, in
    // line with the dial's bearings.
    p.rotate(heading);
    p.setPen(Qt::NoPen);
    QPainterPath north;
    north.moveTo(0, -0.7 * r);
    north.lineTo(-5, 0);
    north.lineTo(5, 0);
    north.closeSubpath();
    p.fillPath(north, accent);
    QPainterPath south;
    south.moveTo(0, 0.7 * r);
    south.lineTo(-5, 0);
    south.lineTo(5, 0);
    south.closeSubpath();
    p.fillPath(south, withOpacity(text, 0.5));
    // Drops the shift and rotation, since the hub is placed in widget coordinates.
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(text);
    p.drawEllipse(QPointF(cx, cy), 3, 3);
    p.restore();
}

}  // namespace brevanto::app
