/*
 * Shows a short text in a capsule that springs in and out. setMessage stores the text and gives
 * presence_ a target of 1 or 0; while frames_ runs, each tick repaints, and paintEvent reads the
 * spring through shownScale and shownOpacity. message_ is the wanted state and drawn_ the text on
 * screen, so a cleared message can still be painted during the exit. Once the exit ends, the
 * bubble hides and emits gone, with or without animation.
 */
#include "app/round/MascotBubble.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/design/Theme.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundWidgets.h"

namespace brevanto::app {

MascotBubble::MascotBubble(std::optional<QString> message, QWidget* parent)
    : QWidget(parent), clock_(defaultMotionClock()), presence_(AnimatedValue::Kind::Spring, 0.25, 0) {
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // A settled spring ends the timer. The text is cleared only if no message is wanted by
        // then, since the same timer also drives the entry.
        if (presence_.settled(clock_())) {
            frames_.stop();
            if (!message_) {
                drawn_.clear();
                hide();
                emit gone();
            }
        }
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Hidden before setMessage, because an empty initial message equals message_ and returns there
    // at once, without hiding anything or emitting gone.
    hide();
    setMessage(std::move(message));
}

bool MascotBubble::animates() {
    const std::string motion = RoundEnvironment::backgroundMotion();
    return (motion == "calm" || motion == "lively") && !ReduceMotion::enabled();
}

void MascotBubble::setMessage(std::optional<QString> message) {
    const bool had = message_.has_value();
    // The same text again does not restart the spring, so the owner may pass its current message
    // on every refresh.
    if (message == message_) return;
    message_ = std::move(message);
    const double now = clock_();
    // On screen means the row around it is (the bubble itself is hidden
    // while it has no message).
    const bool anim = animates() && (parentWidget() ? parentWidget()->isVisible() : isVisible());
    if (message_) {
        drawn_ = *message_;
        updateGeometry();
        show();
        if (anim) {
            // Starts from 0 only when no exit is running. If the bubble is at 0.4 on its way out,
            // the new message takes it from 0.4 back to 1 without a jump.
            if (!had && !frames_.isActive()) presence_.jumpTo(0);  // a leaving bubble turns back
            presence_.setTarget(1, now);
            frames_.start();
        } else {
            presence_.jumpTo(1);
        }
    } else {
        // drawn_ stays set here; the timer clears it when the spring has settled.
        if (anim) {
            presence_.setTarget(0, now);
            frames_.start();
        } else {
            presence_.jumpTo(0);
            drawn_.clear();
            hide();
            frames_.stop();
            emit gone();
        }
    }
    update();
}

void MascotBubble::setEntryScale(qreal from) {
    entryScale_ = from;
    update();
}

// The bubble's own transition (from 0.7, with a fade) inside the host's
// (from the entry scale, with a fade of its own): scales and fades multiply.
qreal MascotBubble::shownScale() const {
    // The clamp cuts off any overshoot of the spring. Halfway in, with an entry scale of 0.94, the
    // result is 0.85 * 0.97, about 0.82.
    const double v = std::clamp(presence_.value(clock_()), 0.0, 1.0);
    return (0.7 + 0.3 * v) * (entryScale_ + (1 - entryScale_) * v);
}

qreal MascotBubble::shownOpacity() const {
    const double v = std::clamp(presence_.value(clock_()), 0.0, 1.0);
    // An entry scale below 1 means the host fades too, so the fade counts twice: 0.5 gives 0.25.
    return entryScale_ < 1 ? v * v : v;
}

QSize MascotBubble::sizeFor(const QString& text) {
    const QFontMetricsF fm(rstyle::headline());
    // Text wraps at 560 pixels. The extra 32 and 16 match paintEvent, which insets the text by 1 +
    // 15 at the sides and 1 + 7 above and below.
    const QRectF r = fm.boundingRect(QRectF(0, 0, 560, 10000), Qt::TextWordWrap, text);
    return QSize(int(std::ceil(r.width() + 32)), int(std::ceil(r.height() + 16)));
}

QSize MascotBubble::sizeHint() const {
    if (drawn_.isEmpty()) return QSize(0, 0);
    return sizeFor(drawn_);
}

QSize MascotBubble::minimumSizeHint() const { return sizeHint(); }

void MascotBubble::paintEvent(QPaintEvent*) {
    if (drawn_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const qreal scale = shownScale();
    p.setOpacity(shownOpacity());
    // Moves the origin to the centre and back, so the bubble scales about its middle and not its
    // top left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = capsule(r);
    p.fillPath(shape, Color(t.cardBg));
    p.setPen(QPen(Color(t.accent), 2));
    p.drawPath(shape);
    p.setFont(rstyle::headline());
    p.setPen(Color(t.text));
    p.drawText(r.adjusted(15, 7, -15, -7), Qt::AlignCenter | Qt::TextWordWrap, drawn_);
}

}  // namespace brevanto::app
