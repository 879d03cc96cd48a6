/*
 * Runs and paints a button's press and hover feedback. Presses and hovering set new targets on
 * three animated values, and a frame timer repeats the repaint until all three have settled. A
 * paint reads the values at the motion clock's present time, so a late frame makes the motion
 * coarser, not longer. The focus ring goes over the finished label with a second painter.
 */
#include "app/design/QVPressStyle.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>

#include "app/design/FocusRing.h"
#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

QVPressStyle::QVPressStyle(qreal s) : reduceMotion(ReduceMotion::enabled()), scale(s) {}

QVButton::QVButton(QWidget* parent, qreal pressScale)
    : QAbstractButton(parent),
      style_(pressScale),
      clock_(defaultMotionClock()),
      scale_(AnimatedValue::Kind::Spring, QVPressStyle::kSpringResponse, 1.0),
      opacity_(AnimatedValue::Kind::Spring, QVPressStyle::kSpringResponse, 1.0),
      brightness_(AnimatedValue::Kind::EaseOut, QVPressStyle::kHoverSeconds, 0.0) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setProperty("ownFocusRing", true);
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &QVButton::tick);
    // These signals also cover the space key, and a held pointer dragged off the button and back.
    connect(this, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressed(false); });
}

void QVButton::setLabelPainter(LabelPainter painter) {
    labelPainter_ = std::move(painter);
    update();
}

void QVButton::setMotionClock(MotionClock clock) { clock_ = std::move(clock); }

qreal QVButton::currentScale() const { return scale_.value(clock_()); }
qreal QVButton::currentOpacity() const { return opacity_.value(clock_()); }
qreal QVButton::currentBrightness() const { return brightness_.value(clock_()); }

void QVButton::setPressed(bool pressed) {
    // Read again at each press and release, so a changed desktop setting counts without any
    // signal.
    style_.reduceMotion = ReduceMotion::enabled();
    const double now = clock_();
    scale_.setTarget(style_.labelScale(pressed), now);
    opacity_.setTarget(QVPressStyle::labelOpacity(pressed), now);
    startFrames();
}

void QVButton::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    brightness_.setTarget(QVPressStyle::hoverBrightness(hovering), clock_());
    startFrames();
}

void QVButton::startFrames() {
    update();
    if (isVisible()) frameTimer_.start();
}

void QVButton::tick() {
    const double now = clock_();
    // Ask for the repaint before the settled check, so the frame that stops the timer still shows
    // the final values.
    update();
    if (scale_.settled(now) && opacity_.settled(now) && brightness_.settled(now)) frameTimer_.stop();
}

void QVButton::enterEvent(QEnterEvent* e) {
    setHovering(true);
    QAbstractButton::enterEvent(e);
}

void QVButton::leaveEvent(QEvent* e) {
    setHovering(false);
    QAbstractButton::leaveEvent(e);
}

void QVButton::hideEvent(QHideEvent* e) {
    // Nothing animates off screen: finish at the targets.
    frameTimer_.stop();
    scale_.jumpTo(scale_.target());
    opacity_.jumpTo(opacity_.target());
    brightness_.jumpTo(brightness_.target());
    QAbstractButton::hideEvent(e);
}

void QVButton::showEvent(QShowEvent* e) {
    hovering_ = underMouse();
    QAbstractButton::showEvent(e);
}

QSize QVButton::sizeHint() const {
    // Measures text() only, plus 8 points left and right and 4 above and below; what a label
    // painter draws is not counted.
    const QFontMetrics fm(QVTextStyle::body());
    return QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
}

void QVButton::paintLabel(QPainter& p, const QRectF& r, const PalomirThemeColors& theme) {
    if (labelPainter_) {
        labelPainter_(p, r, theme);
        return;
    }
    p.setFont(QVTextStyle::body());
    p.setPen(Color(theme.tokens.text));
    p.drawText(r, Qt::AlignCenter, text());
}

void QVButton::paintFocusRing(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2));
    // The 2 wide pen straddles the path, so an inset of 1 puts the ring's outer edge on `r`.
    p.drawPath(continuousRoundedRect(r.adjusted(1, 1, -1, -1), radius));
    p.restore();
}

void QVButton::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = FocusRing::fromKeyboard(e);
    update();
    QAbstractButton::focusInEvent(e);
}

void QVButton::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(e);
}

void QVButton::paintEvent(QPaintEvent* e) {
    paintPressed(e);
    if (!showsFocusRing()) return;
    // Over the label at full strength, unscaled: the press must not hide it.
    QPainter p(this);
    const QRectF r(rect());
    // Half the height, at most 16: a button 28 high gets 14, one 40 high gets 16.
    paintFocusRing(p, r, std::min<qreal>(r.height() / 2, 16), Color(palomirTheme(this).tokens.accentText));
}

void QVButton::paintPressed(QPaintEvent*) {
    const double now = clock_();
    const qreal s = scale_.value(now);
    const qreal o = opacity_.value(now);
    const qreal bright = brightness_.value(now);
    const PalomirThemeColors& theme = palomirTheme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(o);
    // Scale about the centre: at 0.97 a button 100 wide runs from 1.5 to 98.5.
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    // Near rest the label goes straight to the widget. What these limits let through is below one
    // step of an 8-bit channel: 0.0005 * 255 is about 0.13.
    if (bright <= 0.0005 && o >= 0.9995) {
        paintLabel(p, QRectF(rect()), theme);
        return;
    }
    // Dimming applies to the label as a whole (not to each of its layers) and brightness adds to
    // every channel of what it painted, so draw it apart first.
    const qreal dpr = paintDevicePixelRatio(p);
    // Sized in device pixels to stay sharp: 100 by 30 at ratio 1.5 makes 150 by 45.
    QImage img((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        paintLabel(ip, QRectF(rect()), theme);
    }
    // Full hover gives 0.035 * 255 + 0.5 = 9.4, so 9; with 0 the loop is skipped and only the
    // dimming remains.
    const int add = int(bright * 255 + 0.5);
    for (int y = 0; add > 0 && y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a == 0) continue;
            // Premultiplied channels may not exceed alpha, so the amount shrinks with alpha and
            // the sum is capped there: at alpha 128, 9 becomes 4.
            const int d = add * a / 255;
            line[x] = qRgba(std::min(a, qRed(line[x]) + d), std::min(a, qGreen(line[x]) + d),
                            std::min(a, qBlue(line[x]) + d), a);
        }
    }
    p.drawImage(QPointF(0, 0), img);
}

}  // namespace brevanto::app
