/*
 * Decides how much the round screens move and runs the change from one question card to the next.
 * setCard() starts a swap, the frame timer calls frame(), and place() sets the position and
 * opacity of both cards from the eased progress until finish() deletes the old one. An active
 * frame timer is what marks a running swap, so progress() and place() depend on when it is started
 * and stopped.
 */
#include "app/round/RoundMotion.h"

#include <QEasingCurve>
#include <QEvent>

#include <algorithm>
#include <cmath>

#include "app/design/ReduceMotion.h"
#include "app/round/RoundEnvironment.h"

namespace brevanto::app {

// The "off" setting is tested first and wins over the desktop's reduced motion.
RoundMotionLevel roundMotionLevel() {
    if (RoundEnvironment::backgroundMotion() == "off") return RoundMotionLevel::none;
    if (ReduceMotion::enabled()) return RoundMotionLevel::reduced;
    return RoundMotionLevel::full;
}

double roundEaseOut(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    // Clamping keeps a late frame at the end of the curve.
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

CardSlot::CardSlot(QWidget* parent) : QWidget(parent), clock_(defaultMotionClock()) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &CardSlot::frame);
}

double CardSlot::progress() const {
    if (!frames_.isActive() || seconds_ <= 0) return 1;
    return roundEaseOut((clock_() - start_) / seconds_);
}

void CardSlot::setCard(QWidget* card, Swap swap, double seconds) {
    // A swap still running ends now: its leaving card goes at once.
    if (frames_.isActive()) finish();
    QWidget* previous = card_;
    card_ = card;
    if (card) {
        // The slot owns the card from here on. Changing the parent hides a widget, so it has to be
        // shown again.
        card->setParent(this);
        card->show();
    }
    // The previous card is deleted at once here, so `card` must never be the one already held.
    if (!previous || swap == Swap::instant || seconds <= 0 || !isVisible()) {
        delete previous;
        place();
        updateGeometry();
        return;
    }
    // The leaving card keeps its look but takes no clicks and no keys.
    old_ = previous;
    old_->setEnabled(false);
    old_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outFx_ = new QGraphicsOpacityEffect(old_);
    outFx_->setOpacity(1);
    old_->setGraphicsEffect(outFx_);
    if (card) {
        inFx_ = new QGraphicsOpacityEffect(card);
        inFx_->setOpacity(0);
        card->setGraphicsEffect(inFx_);
    }
    swap_ = swap;
    seconds_ = seconds;
    start_ = clock_();
    // Has to run before place(): with the timer idle progress() gives 1, and the new card would
    // flash at its final position.
    frames_.start();
    place();
    updateGeometry();
}

void CardSlot::frame() {
    if (seconds_ <= 0 || clock_() - start_ >= seconds_) {
        finish();
        return;
    }
    place();
}

void CardSlot::finish() {
    // Stopping first lets the place() below see a progress of 1 and put the card at x = 0.
    frames_.stop();
    delete old_;
    old_ = nullptr;
    if (card_) card_->setGraphicsEffect(nullptr);
    inFx_ = nullptr;
    outFx_ = nullptr;
    place();
    updateGeometry();
}

// In a slide with width 400 and progress 0.25 the new card is at x = 300 and the old one at -100,
// so their edges meet. Right to left they are at -300 and 100.
void CardSlot::place() {
    const double k = progress();
    const int w = width();
    // Trailing is the right edge, or the left one in a right-to-left layout.
    const int trailing = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    const bool slide = frames_.isActive() && swap_ == Swap::slideFade;
    if (card_) {
        const int x = slide ? int(std::lround((1 - k) * w * trailing)) : 0;
        card_->setGeometry(x, 0, w, card_->heightForWidth(w) > 0 ? card_->heightForWidth(w) : card_->sizeHint().height());
        if (inFx_) inFx_->setOpacity(k);
    }
    if (old_) {
        const int x = slide ? int(std::lround(-k * w * trailing)) : 0;
        // The old card keeps its height, so its content isn't laid out anew while it leaves.
        old_->setGeometry(x, 0, w, old_->height());
        if (outFx_) outFx_->setOpacity(1 - k);
    }
}

int CardSlot::heightForWidth(int w) const {
    auto h = [w](const QWidget* c) {
        if (!c) return 0;
        const int hw = c->heightForWidth(w);
        return hw > 0 ? hw : c->sizeHint().height();
    };
    // While the old card leaves the slot keeps room for both.
    return std::max(h(card_), old_ ? old_->height() : 0);
}

QSize CardSlot::sizeHint() const {
    const QSize s = card_ ? card_->sizeHint() : QSize(0, 0);
    return QSize(s.width(), heightForWidth(width() > 0 ? width() : s.width()));
}

QSize CardSlot::minimumSizeHint() const { return QSize(0, 0); }

bool CardSlot::event(QEvent* e) {
    // A card that needs another height (a picture arrived) asks its parent.
    if (e->type() == QEvent::LayoutRequest) {
        // The slot has no layout to handle this, so it passes the request up and places the cards
        // itself.
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}

void CardSlot::resizeEvent(QResizeEvent*) { place(); }

}  // namespace brevanto::app
