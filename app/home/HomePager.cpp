/*
 * Moves a strip of full-width cards sideways by arrows, keys, wheel and drag, and draws page dots
 * that follow a spring. Input ends in two values: visibleId_, the card that counts as current, and
 * offset_, the strip's position in pages. setVisibleId() writes a changed card back as the page;
 * setOffset() goes through placeCards(), which builds, moves and drops cards. Steps and snaps set
 * the id before the animation starts, so the offset trails it. Drags are learned by filtering the
 * cards' events. A subclass supplies the cards and what activating one does, and calls
 * itemsChanged() after replacing its list.
 */
#include "app/home/HomePager.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <map>

#include "app/design/FocusRing.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/home/HomeFocus.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;

// A symmetric curve, slow at both ends: half the time gives half the way. It is built once, on
// first use.
const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

constexpr int kArrowSize = 40;
constexpr int kArrowInset = 14;
constexpr qreal kDragStart = 6;
}  // namespace

// The share of the way still to go after t seconds: 1 at the start, towards 0 as the spring
// settles. It starts at rest, and below damping 1 it swings past 0, so callers have to expect
// values slightly beyond their target.
double springEnvelope(double t, double response, double damping) {
    if (t <= 0) return 1;
    const double w = 2 * M_PI / response;
    // At damping 1 the wd below would be 0 and is divided by, so the critically damped form takes
    // over; larger dampings are treated as 1.
    if (damping >= 1) return (1 + w * t) * std::exp(-w * t);
    const double wd = w * std::sqrt(1 - damping * damping);
    return std::exp(-damping * w * t) * (std::cos(wd * t) + damping * w / wd * std::sin(wd * t));
}

// ---- arrow ----

PagerArrow::PagerArrow(bool forward, QWidget* parent) : QAbstractButton(parent), forward_(forward) {
    setFixedSize(kArrowSize, kArrowSize);
    setCursor(Qt::PointingHandCursor);
    // A click on an arrow must not take the focus from the strip, which handles the Left and Right
    // keys.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(forward ? QStringLiteral("\u203A") : QStringLiteral("\u2039"));
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // The timer stops first but update() still runs, so the settled opacity gets its own last
        // frame.
        if (opacity_.settled(clock_())) frames_.stop();
        update();
    });
}

void PagerArrow::setTargetOpacity(qreal opacity, bool animated) {
    // Follows the target, not the opacity on screen: an arrow that is fading out at the end of the
    // strip can no longer be clicked.
    setEnabled(opacity > 0);
    if (opacity_.target() == opacity) return;
    // A hidden arrow has no fade to show, so it jumps and leaves the timer alone.
    if (animated && isVisible()) {
        opacity_.setTarget(opacity, clock_());
        frames_.start();
    } else {
        opacity_.jumpTo(opacity);
    }
    update();
}

// Only the round button takes clicks, not the corners of its square: (0, 0) is 20 across and 20
// down from the centre, 800 against the allowed 400.
bool PagerArrow::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 20.0 * 20.0;
}

// The arrow's fill, ring and chevron, each drawn once per direction and
// density. A paint only copies them under the arrow's opacity: drawn as
// shapes at two device pixels per point, each of them is split over the
// shared pool and waited for, in every frame the strip moves beneath.
// Drawn here in bands (see paintInBands): the first paint of each arrow
// waited 5-10 ms for the pool.
const std::array<QPixmap, 3>& PagerArrow::layers(bool forward, qreal dpr) {
    // Never deleted, so no pixmap is destroyed during static destruction, when the application
    // object may already be gone.
    static std::map<std::pair<bool, qreal>, std::array<QPixmap, 3>>& cache =
        *new std::map<std::pair<bool, qreal>, std::array<QPixmap, 3>>;  // GUI thread only
    auto it = cache.find({forward, dpr});
    if (it != cache.end()) return it->second;
    // Inset by half a point so that the ring's one-point line, centred on this edge, stays inside
    // the image.
    const QRectF circle = QRectF(0, 0, kArrowSize, kArrowSize).adjusted(0.5, 0.5, -0.5, -0.5);
    std::array<QPixmap, 3> out;
    for (int i = 0; i < 3; ++i) {
        // Sized in device pixels, 80 by 80 at density 2; the ratio set next lets the drawing below
        // keep to the 40-point coordinates.
        QImage img(QSize(kArrowSize, kArrowSize) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (i == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, int(0.35 * 255)));
        } else if (i == 1) {
            p.setPen(QPen(withOpacity(Color(BrandTokens::Stage::INK), BrandTokens::Stage::HAIRLINE), 1));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(QPen(Color(BrandTokens::Stage::INK), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        paintInBands(p, QRect(0, 0, kArrowSize, kArrowSize), i == 1 ? 1 : 3, [&] {
            if (i < 2) {
                p.drawEllipse(circle);
            } else {
                const QPointF c = circle.center();
                const qreal dx = forward ? 3.5 : -3.5;
                // Around the centre (20, 20) the forward chevron runs (16.5, 13), (23.5, 20),
                // (16.5, 27); a negative dx mirrors it.
                p.drawPolyline(QPolygonF({c + QPointF(-dx, -7), c + QPointF(dx, 0), c + QPointF(-dx, 7)}));
            }
        });
        p.end();
        out[std::size_t(i)] = QPixmap::fromImage(std::move(img), Qt::NoOpaqueDetection);
    }
    // Map entries stay where they are when others are added, so the returned reference remains
    // valid after later calls for another direction or density.
    return cache.emplace(std::make_pair(forward, dpr), std::move(out)).first->second;
}

void PagerArrow::paintEvent(QPaintEvent* e) {
    const qreal o = opacity_.value(clock_());
    if (o <= 0.001) return;
    QPainter p(this);
    const auto& art = layers(forward_, paintDevicePixelRatio(p));
    p.setOpacity(o);
    // A clip of one rectangle keeps the copies on this thread.
    for (const QRect& r : e->region()) {
        p.setClipRect(r);
        // Order matters: fill, ring, then chevron on top. The rectangles of a region do not
        // overlap, so the translucent layers are blended once per pixel.
        for (const QPixmap& layer : art) p.drawPixmap(QPointF(0, 0), layer);
    }
}

// ---- pager ----

HomePager::HomePager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
                     QWidget* parent)
    : QWidget(parent), lang_(std::move(lang)), readPage_(std::move(readPage)), writePage_(std::move(writePage)) {
    setFocusPolicy(Qt::StrongFocus);
    // The current card's Start draws the ring; one around the whole strip
    // would show at its corners.
    setProperty("ownFocusRing", true);
    setAttribute(Qt::WA_Hover);
    setMaximumHeight(int(kMaxHeight));
    frames_.setInterval(16);
    // Coarse timers may drift by some percent of their interval, which would show as uneven steps.
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, &HomePager::tick);
    wheelSettle_.setSingleShot(true);
    wheelSettle_.setInterval(140);
    // Each wheel event restarts this timer, so the strip comes to rest on a card 140 ms after the
    // last one.
    connect(&wheelSettle_, &QTimer::timeout, this, [this] { snap(0); });
    prev_ = new PagerArrow(false, this);
    next_ = new PagerArrow(true, this);
    connect(prev_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { step(+1); });
}

// Before the strip has a card of its own, the screen's page stands in for it.
int HomePager::current() const { return visibleId_ ? *visibleId_ : (readPage_ ? readPage_() : 0); }

std::vector<int> HomePager::builtCards() const {
    std::vector<int> out;
    for (const auto& [i, c] : cards_)
        if (c) out.push_back(i);
    return out;
}

StageCard* HomePager::card(int index) const {
    auto it = cards_.find(index);
    return it == cards_.end() ? nullptr : it->second.data();
}

// Passed on to the arrows so that strip and fades run on the same time.
void HomePager::setMotionClock(MotionClock clock) {
    clock_ = std::move(clock);
    prev_->setMotionClock(clock_);
    next_->setMotionClock(clock_);
}

void HomePager::step(int delta) {
    const int target = current() + delta;
    if (target < 0 || target >= count()) return;
    go(target);
}

// The id changes at once and the strip follows. A second step during the animation therefore
// counts from the new card: two quick steps from 0 lead to 2.
void HomePager::go(int index) {
    setVisibleId(index);
    animateTo(index);
}

void HomePager::animateTo(int index) {
    if (!isVisible() || ReduceMotion::enabled()) {
        frames_.stop();
        setOffset(index);
        return;
    }
    // Starts from wherever the strip is now, so a new target in mid-flight does not make it jump.
    animFrom_ = offset_;
    animTo_ = index;
    animStart_ = clock_();
    frames_.start();
}

void HomePager::tick() {
    // Drags, wheel turns and jumps stop the timer when they take over offset_; a tick after that
    // would pull the strip back towards an outdated target.
    if (!frames_.isActive()) return;
    // Progress comes from the clock, not from a count of ticks, so late frames do not lengthen the
    // animation.
    const double t = (clock_() - animStart_) * 1000.0 / kAnimationMs;
    if (t >= 1) {
        frames_.stop();
        setOffset(animTo_);
        return;
    }
    setOffset(animFrom_ + (animTo_ - animFrom_) * easeInOut().valueForProgress(std::max(0.0, t)));
}

// The strip reports its card; a new card other than the page moves the page.
void HomePager::setVisibleId(std::optional<int> id) {
    if (id == visibleId_) return;
    const bool first = !visibleId_;
    visibleId_ = id;
    refreshArrows(true);
    refreshFocusRing();
    // The first id is only where the strip begins, so it is not written back as a page.
    if (first || !id) return;
    // visibleId_ is already set here, so if the write leads back with the same id, the check at
    // the top ends it.
    if (readPage_ && readPage_() != *id && writePage_) writePage_(*id);
}

void HomePager::setOffset(qreal offset) {
    offset_ = offset;
    placeCards();
}

// Call after the list has been replaced. Every card is dropped because it was made for the item
// formerly at its index. If the current card is past the new end, the strip goes to the last one:
// from card 4 of 5 to card 2 when 3 items remain.
void HomePager::itemsChanged() {
    for (auto& [i, c] : cards_)
        if (c) c->deleteLater();
    cards_.clear();
    const int n = count();
    if (visibleId_ && n > 0 && *visibleId_ > n - 1) {
        frames_.stop();
        setVisibleId(n - 1);
        offset_ = n - 1;
    }
    // std::clamp needs its lower bound not to exceed the upper, so an empty list is handled apart.
    if (n > 0) offset_ = std::clamp<qreal>(offset_, 0, n - 1);
    else offset_ = 0;
    placeCards();
    refreshArrows(false);
}

// Cards exist for the visible page and its neighbours only.
void HomePager::placeCards() {
    const int n = count();
    const int w = width();
    // At rest on page 2 of 5 this keeps cards 1 to 3; halfway between 1 and 2 it keeps 0 to 3.
    // With no items hi is -1, so every card is dropped and none is built.
    const int lo = std::max(0, int(std::floor(offset_)) - 1);
    const int hi = std::min(n - 1, int(std::ceil(offset_)) + 1);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!it->second || it->first < lo || it->first > hi) {
            // Deferred deletion, because a drag reaches this point from inside a card's own event
            // handling.
            if (it->second) it->second->deleteLater();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = lo; i <= hi && w > 0; ++i) {
        if (!cards_[i]) {
            StageCard* c = makeCard(i);
            c->setParent(this);
            c->installEventFilter(this);
            cards_[i] = c;
            c->show();
        }
        // With a width of 600 and an offset of 0.3, card 0 stands at -180 and card 1 at 420.
        cards_[i]->setGeometry(int(std::lround((i - offset_) * w)), 0, w, height());
        // Until a first card has been painted, only the current label is prepared; eventFilter()
        // then calls again for the neighbours, so their work does not compete with the first
        // frame.
        if (painted_ || i == current()) cards_[i]->prepareLabel();
    }
    // A newly added child lies above its older siblings and would cover the arrows.
    prev_->raise();
    next_->raise();
    refreshFocusRing();
}

void HomePager::refreshFocusRing() {
    const int cur = current();
    for (auto& [i, c] : cards_)
        if (c) c->setFocusRing(hasFocus() && keyboardFocus_ && i == cur);
}

void HomePager::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Focus handed back after a click (a round left with its close button,
    // a click on the strip) is no keyboard focus and draws no ring.
    keyboardFocus_ = FocusRing::fromKeyboard(e);
    refreshFocusRing();
}

void HomePager::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    keyboardFocus_ = false;
    refreshFocusRing();
}

void HomePager::refreshArrows(bool animated) {
    const int cur = current();
    const int n = count();
    // No neighbour on that side means 0, which also disables the arrow; otherwise it is faint
    // until the pointer is over the strip.
    auto opacity = [&](int target) { return (target < 0 || target >= n) ? 0.0 : (hovering_ ? 1.0 : 0.45); };
    prev_->setTargetOpacity(opacity(cur - 1), animated);
    next_->setTargetOpacity(opacity(cur + 1), animated);
}

void HomePager::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The strip starts on the screen's page, without animation.
    if (!visibleId_) {
        const int page = readPage_ ? readPage_() : 0;
        const int n = count();
        visibleId_ = n > 0 ? std::clamp(page, 0, n - 1) : page;
        offset_ = n > 0 ? std::clamp(page, 0, n - 1) : 0;
    }
    placeCards();
    refreshArrows(false);
}

void HomePager::hideEvent(QHideEvent* e) {
    if (frames_.isActive()) {
        // Finishes the move at once, so the strip is not found between two cards when it is shown
        // again.
        frames_.stop();
        setOffset(animTo_);
    }
    QWidget::hideEvent(e);
}

void HomePager::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The arrows sit in the free picture above the cards' lettering, so they
    // never cover a chip or a long title; centred when there is no such room.
    const qreal top = StageCard::tallestContentTop(QSizeF(size()));
    // Needs 48 points of free picture, which leaves at least 4 above and below the arrow; with 100
    // free points the arrow sits at 30.
    const int y = top >= kArrowSize + 8 ? int(std::lround((top - kArrowSize) / 2)) : (height() - kArrowSize) / 2;
    prev_->move(kArrowInset, y);
    next_->move(width() - kArrowInset - kArrowSize, y);
    placeCards();
}

void HomePager::keyPressEvent(QKeyEvent* e) {
    // Any key pressed while the strip has focus turns the ring on, even if the focus came from a
    // click.
    if (!keyboardFocus_ && hasFocus()) {
        keyboardFocus_ = true;
        refreshFocusRing();
    }
    // Keypad keys carry this modifier, and some platforms set it on the arrow keys too, so it must
    // not count as a real one.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        step(e->key() == Qt::Key_Left ? -1 : +1);
        // Taken even at the first or last card, where step() does nothing, so the key does not
        // travel on to the parent.
        e->accept();
        return;
    }
    // Return, Enter or Space start the card the strip shows (or is moving to).
    if (home_focus::isActivation(e)) {
        e->accept();
        const int i = current();
        if (!e->isAutoRepeat() && i >= 0 && i < count()) activate(i);
        return;
    }
    QWidget::keyPressEvent(e);
}

void HomePager::wheelEvent(QWheelEvent* e) {
    qreal dx = e->pixelDelta().x();
    // Devices without pixel deltas report eighths of a degree: a notch of 120 becomes 60 points.
    if (dx == 0) dx = e->angleDelta().x() / 2.0;
    if (dx == 0 || std::abs(e->angleDelta().y()) > std::abs(e->angleDelta().x())) {
        e->ignore();  // vertical scrolling belongs to the screen
        return;
    }
    frames_.stop();
    const int n = count();
    if (n == 0 || width() <= 0) return;
    // Unlike a drag, the wheel cannot pull the strip beyond its ends.
    setOffset(std::clamp<qreal>(offset_ - dx / width(), 0, n - 1));
    setVisibleId(int(std::lround(offset_)));
    wheelSettle_.start();
    e->accept();
}

// Settles on a card. The velocity is in pages per second: let go at 1.2, the strip returns to 1,
// but above 0.5 it goes on to 2. The clamp brings back a strip dragged past an end.
void HomePager::snap(qreal velocityPages) {
    const int n = count();
    if (n == 0) return;
    int target = int(std::lround(offset_));
    // A quick flick carries one card further than where the finger let go.
    if (velocityPages > 0.5) target = int(std::ceil(offset_));
    else if (velocityPages < -0.5) target = int(std::floor(offset_));
    target = std::clamp(target, 0, n - 1);
    setVisibleId(target);
    animateTo(target);
}

void HomePager::enterEvent(QEnterEvent* e) {
    hovering_ = true;
    refreshArrows(true);
    QWidget::enterEvent(e);
}

void HomePager::leaveEvent(QEvent* e) {
    hovering_ = false;
    refreshArrows(true);
    QWidget::leaveEvent(e);
}

// Dragging a card moves the strip instead of pressing the card.
bool HomePager::eventFilter(QObject* watched, QEvent* event) {
    auto* card = qobject_cast<StageCard*>(watched);
    if (!card) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Once this frame is out.
        QTimer::singleShot(0, this, [this] { placeCards(); });
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton) break;
            pressed_ = true;
            dragging_ = false;
            pressPos_ = me->globalPosition();
            pressOffset_ = offset_;
            dragClock_.start();
            // The press still reaches the card, so it looks pressed and a press without a drag
            // stays a click.
            break;
        }
        case QEvent::MouseMove: {
            if (!pressed_) break;
            auto* me = static_cast<QMouseEvent*>(event);
            const qreal dx = me->globalPosition().x() - pressPos_.x();
            // Up to 6 points of sideways movement still count as a click.
            if (!dragging_ && std::abs(dx) > kDragStart) {
                dragging_ = true;
                // Takes back the pressed state, since this press will no longer become a click.
                card->setDown(false);
                frames_.stop();
            }
            if (dragging_ && width() > 0 && count() > 0) {
                // Measured from the press, not from the last move, so rounding does not add up.
                // The strip may go a fifth of a page past either end: with 3 cards, from -0.2 to
                // 2.2.
                setOffset(std::clamp<qreal>(pressOffset_ - dx / width(), -0.2, count() - 0.8));
                setVisibleId(std::clamp(int(std::lround(offset_)), 0, count() - 1));
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!pressed_) break;
            pressed_ = false;
            if (dragging_) {
                dragging_ = false;
                // The average over the whole gesture; at least 1 ms, so the division below cannot
                // be by zero.
                const qreal secs = std::max<qint64>(1, dragClock_.elapsed()) / 1000.0;
                snap((offset_ - pressOffset_) / secs);
                // The release is kept from the card, so the end of a drag does not start it.
                return true;
            }
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the two pagers ----

CategoryPager::CategoryPager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
                             std::vector<Subject> subjects, std::function<void(Subject)> onSelect, QWidget* parent)
    : HomePager(std::move(readPage), std::move(writePage), std::move(lang), parent),
      subjects_(std::move(subjects)),
      onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("CategoryPager"));
}

void CategoryPager::setSubjects(std::vector<Subject> subjects) {
    // An equal list keeps the cards and the labels they have already drawn.
    if (subjects == subjects_) return;
    subjects_ = std::move(subjects);
    itemsChanged();
}

StageCard* CategoryPager::makeCard(int index) {
    const Subject s = subjects_.at(std::size_t(index));
    // The card holds its own copy of the subject, so a tap does not depend on the list or its
    // order at that moment.
    return new SubjectCard(s, palomir::trainer::design::BrandTokens::paletteFor(s), lang_, [this, s] {
        if (onSelect_) onSelect_(s);
    });
}

void CategoryPager::activate(int index) {
    if (onSelect_) onSelect_(subjects_.at(std::size_t(index)));
}

RadioPager::RadioPager(std::function<int()> readPage, std::function<void(int)> writePage, LangSource lang,
                       std::vector<Area> areas, std::function<void(const std::string&)> onSelect, QWidget* parent)
    : HomePager(std::move(readPage), std::move(writePage), std::move(lang), parent),
      areas_(std::move(areas)),
      onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("RadioPager"));
}

void RadioPager::setAreas(std::vector<Area> areas) {
    if (areas == areas_) return;
    areas_ = std::move(areas);
    itemsChanged();
}

StageCard* RadioPager::makeCard(int index) {
    const Area a = areas_.at(std::size_t(index));
    // Only the id is captured, the one part of the area the callback needs.
    return new RadioAreaCard(a, lang_, [this, id = a.id] {
        if (onSelect_) onSelect_(id);
    });
}

void RadioPager::activate(int index) {
    if (onSelect_) onSelect_(areas_.at(std::size_t(index)).id);
}

// ---- page dots ----

PageDots::PageDots(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PageDots"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, [this] {
        const double now = clock_();
        bool moving = false;
        for (const Anim& a : anims_)
            if (std::abs(springEnvelope(now - a.start, kResponse, kDamping)) > 0.002) moving = true;
        if (!moving) frames_.stop();
        update();
    });
}

// 1 for the current dot, 0 for the others, and in between while the spring runs. It can leave that
// range briefly if the spring overshoots, which is why the width and opacity below are limited.
qreal PageDots::activeness(int i) const {
    if (i < 0 || i >= int(anims_.size())) return 0;
    const Anim& a = anims_[std::size_t(i)];
    return a.to + (a.from - a.to) * springEnvelope(clock_() - a.start, kResponse, kDamping);
}

// From 6 points for a resting dot to 18 for the current one.
qreal PageDots::dotWidth(int i) const { return 6 + 12 * std::max<qreal>(0, activeness(i)); }
qreal PageDots::dotOpacity(int i) const { return std::clamp<qreal>(0.26 + 0.74 * activeness(i), 0, 1); }

QString PageDots::accessibleValue() const {
    return QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(count_);
}

void PageDots::set(int count, int index, const QString& label) {
    const bool sameCount = count == count_;
    label_ = label;
    setAccessibleName(label);
    setAccessibleDescription(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(count));
    // The label and description above are updated even when the dots themselves do not change.
    if (sameCount && index == index_) return;
    const double now = clock_();
    // With another number of dots the old ones have no match in the new row, so they jump into
    // place.
    const bool animate = sameCount && isVisible() && !ReduceMotion::enabled();
    std::vector<Anim> next(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        const qreal to = i == index ? 1 : 0;
        // Starts from what is on screen, so a change in mid-motion continues smoothly.
        // activeness() still reads the old anims_, which is why the new list is built apart and
        // moved in afterwards.
        next[std::size_t(i)] = animate ? Anim{activeness(i), to, now} : Anim{to, to, now};
    }
    anims_ = std::move(next);
    count_ = count;
    index_ = index;
    if (animate) frames_.start();
    if (!sameCount) updateGeometry();
    update();
}

QSize PageDots::sizeHint() const {
    const int n = std::max(0, count_);
    // One wide dot, the small ones and the gaps between them: for 3 dots 18 + 12 + 12 = 42.
    return QSize(n == 0 ? 0 : int(std::ceil(18 + 6 * (n - 1) + 6 * (n - 1))), 6);
}

void PageDots::hideEvent(QHideEvent* e) {
    frames_.stop();
    // With from equal to to the spring has no effect, so the dots are at rest when shown again.
    for (Anim& a : anims_) a.from = a.to;
    QWidget::hideEvent(e);
}

void PageDots::paintEvent(QPaintEvent*) {
    if (count_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor ink = Color(palomirTheme(this).tokens.text);
    qreal total = 0;
    // Widths change during the motion, so the total is added up for each paint to keep the row
    // centred.
    for (int i = 0; i < count_; ++i) total += dotWidth(i) + (i ? 6 : 0);
    qreal x = (width() - total) / 2;
    const qreal y = (height() - 6) / 2.0;
    for (int i = 0; i < count_; ++i) {
        const qreal w = dotWidth(i);
        p.setBrush(withOpacity(ink, dotOpacity(i)));
        p.drawRoundedRect(QRectF(x, y, w, 6), 3, 3);
        x += w + 6;
    }
}

}  // namespace brevanto::app
