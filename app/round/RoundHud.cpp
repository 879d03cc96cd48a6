/*
 * Paints the top row of a round and its countdown bar, and animates both from a motion clock. New
 * values arrive through setValues() and setTime(), which set animation targets and start a 16 ms
 * frame timer; painting then reads the values reached so far, and the timer stops once they have
 * settled. The row has no layout: chipRect() and paintEvent() each work out the same positions
 * from the font metrics, so a change of spacing has to be made in both. With reduced motion the
 * values jump to their targets.
 */
#include "app/round/RoundHud.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/round/RoundEnvironment.h"
#include "core/domain/FlightTime.h"

namespace brevanto::app {

using palomir::trainer::domain::FlightTime;

namespace {
constexpr qreal kPadH = 16, kPadV = 8, kSpacing = 8;
QString qs(const std::string& s) { return QString::fromStdString(s); }
QFont chipFont() { return rstyle::caption(QFont::Bold); }
QFont heartFont() { return rstyle::callout(); }
}  // namespace

// The shown total and its animation both start at xp, so a new HUD doesn't count up from zero.
PlayHud::PlayHud(int lives, int streak, int xp, int qIndex, int qTotal, std::function<void()> onExit,
                 QWidget* parent)
    : QWidget(parent),
      lives_(lives),
      streak_(streak),
      xp_(xp),
      qIndex_(qIndex),
      qTotal_(qTotal),
      shown_(xp),
      onExit_(std::move(onExit)),
      clock_(defaultMotionClock()),
      shownAnim_(AnimatedValue::Kind::EaseOut, 0.6, xp),
      popAnim_(AnimatedValue::Kind::EaseOut, 0.25, 0) {
    quit_ = new SymbolButton(
        [](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            // The cross is 16 px wide, centred in a button of 44 px, so the area to click is
            // larger than the drawing.
            const QRectF s(r.center() - QPointF(8, 8), QSizeF(16, 16));
            symbol::xmark(p, s, Color(t.tokens.text), 2.2);
        },
        QSize(44, 44), this);
    quit_->setAccessibleName(roundText("play.quit"));
    connect(quit_, &QAbstractButton::clicked, this, [this] {
        if (onExit_) onExit_();
    });
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &PlayHud::frame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(livesAccessibleName());
}

// Only a rise of the flight time animates. A fall, reduced motion or hidden feedback makes the
// number jump, and an unchanged xp leaves a running count alone.
void PlayHud::setValues(int lives, int streak, int xp, int qIndex, int qTotal) {
    const int old = xp_;
    const bool same = lives == lives_ && streak == streak_ && xp == xp_ && qIndex == qIndex_ && qTotal == qTotal_;
    lives_ = lives;
    streak_ = streak;
    xp_ = xp;
    qIndex_ = qIndex;
    qTotal_ = qTotal;
    if (same) return;
    setAccessibleName(livesAccessibleName());
    const int increase = xp - old;
    if (increase >= 1 && !ReduceMotion::enabled() && !feedbackHidden_) {
        const double now = clock_();
        gain_ = increase;
        // The new animation starts at the opacity reached so far, so a second gain during a pop
        // doesn't make it flicker back to nothing.
        popAnim_ = AnimatedValue(AnimatedValue::Kind::EaseOut, 0.25, popAnim_.value(now));
        popAnim_.setTarget(1, now);
        shownAnim_.setTarget(xp, now);
        shown_ = int(std::lround(shownAnim_.value(now)));
        frames_.start();
        // Each increase hides the pop 0.9 s later, also an earlier one's.
        QTimer::singleShot(900, this, [this] {
            // This may run after setFeedbackHidden() has cleared the pop; it then only animates
            // from 0 to 0 until frame() stops the timer.
            const double t = clock_();
            popAnim_ = AnimatedValue(AnimatedValue::Kind::EaseOut, 0.25, popAnim_.value(t));
            popAnim_.setTarget(0, t);
            frames_.start();
        });
    } else if (xp != old) {
        shownAnim_.jumpTo(xp);
        shown_ = xp;
    }
    update();
}

// Hiding ends all running animation at the current total, so chips that are shown again later
// carry no stale gain or half-counted number.
void PlayHud::setFeedbackHidden(bool hidden) {
    if (hidden == feedbackHidden_) return;
    feedbackHidden_ = hidden;
    if (hidden) {
        frames_.stop();
        gain_.reset();
        popAnim_.jumpTo(0);
        shownAnim_.jumpTo(xp_);
        shown_ = xp_;
    }
    update();
}

// For a single gain the count settles after 0.6 s and the timer stops while the pop stays fully
// visible. The single shot restarts it at 0.9 s, and at about 1.15 s the fade-out has settled and
// the gain is cleared.
void PlayHud::frame() {
    const double now = clock_();
    shown_ = int(std::lround(shownAnim_.value(now)));
    // The target is tested too, because a pop resting at 1 is also settled but must keep its text.
    if (popAnim_.target() == 0 && popAnim_.settled(now)) gain_.reset();
    if (shownAnim_.settled(now) && popAnim_.settled(now)) {
        shown_ = xp_;
        frames_.stop();
    }
    update();
}

// The single space after the symbol matters: chipValue() cuts the text there.
QString PlayHud::flightText() const {
    return QString::fromUtf8("\u23F1 ") + qs(FlightTime::deltaSeconds(shown_, true));
}
QString PlayHud::streakText() const { return QString::fromUtf8("\U0001F525 ") + QString::number(streak_); }
// The index counts from 0, so index 0 of 10 reads "1/10".
QString PlayHud::positionText() const { return QString::number(qIndex_ + 1) + "/" + QString::number(qTotal_); }
QString PlayHud::livesAccessibleName() const {
    return roundText("play.livesA11y").replace("{n}", QString::number(lives_));
}

QSize PlayHud::sizeHint() const { return QSize(480, int(44 + 2 * kPadV)); }

void PlayHud::resizeEvent(QResizeEvent*) { quit_->setGeometry(int(kPadH), int((height() - 44) / 2), 44, 44); }

// The chips draw their symbol rather than the character: the flame has no
// glyph in any font the app ships or depends on.
namespace {
qreal chipIconSize(const QFontMetricsF& fm) { return std::round(fm.ascent() * 1.05); }
// Drops the leading character and its space, so a streak of 5 leaves "5". Without a space indexOf
// gives -1 and the whole text stays.
QString chipValue(const QString& text) { return text.mid(text.indexOf(QLatin1Char(' ')) + 1); }
qreal chipContentWidth(const QFontMetricsF& fm, const QString& text) {
    return chipIconSize(fm) + fm.horizontalAdvance(QLatin1Char(' ')) + fm.horizontalAdvance(chipValue(text));
}
}  // namespace

// The hearts start at 16 + 44 + 8 = 68, as in paintEvent(). With hearts 20 wide the first chip
// starts at 68 + 60 + 4 + 12 + 8 = 152. The streak chip follows the width of the flight text, so
// it shifts when that number gains a digit.
QRectF PlayHud::chipRect(int which) const {
    const QFontMetricsF hm(heartFont());
    const qreal heartW = hm.height() * 0.95;
    qreal x = kPadH + 44 + kSpacing + 3 * heartW + 2 * 2 + 12 + kSpacing;
    const QFontMetricsF fm(chipFont());
    const qreal h = fm.height() + 8;
    const qreal y = (height() - h) / 2;
    // The extra 20 is the padding of 10 on either side, which chipIconRect() also uses.
    const qreal w0 = chipContentWidth(fm, flightText()) + 20;
    if (which == 0) return QRectF(x, y, w0, h);
    x += w0 + 4 + kSpacing;
    return QRectF(x, y, chipContentWidth(fm, streakText()) + 20, h);
}

QRectF PlayHud::chipIconRect(int which) const {
    const QFontMetricsF fm(chipFont());
    const qreal icon = chipIconSize(fm);
    const QRectF r = chipRect(which);
    return QRectF(r.left() + 10, r.center().y() - icon / 2, icon, icon);
}

void PlayHud::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    // Hearts
    const QFontMetricsF hm(heartFont());
    const qreal heartW = hm.height() * 0.95;
    qreal x = kPadH + 44 + kSpacing;
    const qreal cy = height() / 2.0;
    // chipRect() keeps room for exactly three hearts, so this count and that sum belong together.
    for (int i = 0; i < 3; ++i) {
        const QRectF r(x, cy - heartW / 2, heartW, heartW * 0.92);
        p.fillPath(symbol::heart(r), heartFilled(i) ? Color(t.wrongBg) : withOpacity(Color(t.text), 0.2));
        x += heartW + 2;
    }
    // Chips
    const QString texts[2] = {flightText(), streakText()};
    const QColor colors[2] = {Color(t.accentText), Color(t.warningBg)};
    p.setFont(chipFont());
    const QFontMetricsF cfm(chipFont());
    for (int i = 0; i < (feedbackHidden_ ? 0 : 2); ++i) {
        const QRectF r = chipRect(i);
        p.fillPath(capsule(r), Color(t.cardBg));
        // Centres the text by its baseline: an ascent of 12 and a descent of 4 put it 4 below the
        // middle of the chip.
        const qreal base = r.center().y() + (cfm.ascent() - cfm.descent()) / 2;
        const QRectF iconBox = chipIconRect(i);
        if (i == 0) symbol::stopwatch(p, iconBox, colors[i]);
        else symbol::flame(p, iconBox, colors[i]);
        p.setPen(colors[i]);
        p.drawText(QPointF(iconBox.right() + cfm.horizontalAdvance(QLatin1Char(' ')), base), chipValue(texts[i]));
    }
    // Gain pop over the flight-time chip, rising 18 pt.
    if (gain_ && !feedbackHidden_) {
        const double v = popAnim_.value(clock_());
        const QRectF chip = chipRect(0);
        QFont f = QVFont::mono(12, QFont::DemiBold);
        p.setFont(f);
        const QFontMetricsF fm(f);
        const QString g = qs(FlightTime::deltaSeconds(*gain_, true));
        const qreal w = fm.horizontalAdvance(g);
        // The top of the text goes from 8 above the chip at v = 0 to 18 above it at v = 1, and
        // sinks back while fading out.
        const qreal y = chip.top() - 18 + (1 - v) * 10;
        p.setOpacity(std::clamp(v, 0.0, 1.0));
        p.setPen(Color(t.correctBg));
        p.drawText(QPointF(chip.center().x() - w / 2, y + fm.ascent()), g);
        // Without this reset the position text below would be drawn with the pop's opacity.
        p.setOpacity(1);
    }
    // Position
    QFont pf = rstyle::subheadline(QFont::Bold);
    p.setFont(pf);
    p.setPen(Color(t.text));
    p.drawText(QRectF(0, 0, width() - kPadH, height()), Qt::AlignRight | Qt::AlignVCenter, positionText());
}

// ---- TimerBar ----

TimerBar::TimerBar(float timeLeft, float timeTotal, QWidget* parent)
    : QWidget(parent), timeLeft_(timeLeft), timeTotal_(timeTotal), clock_(defaultMotionClock()) {
    from_ = to_ = fraction(timeLeft, timeTotal);
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // The update below still follows the stop, so the last frame paints the bar at its exact
        // target.
        if (clock_() - start_ >= 0.12) frames_.stop();
        update();
    });
}

// The divisor is at least 0.1, so a total of zero can't divide by zero: 0 of 0 gives 0, and 5 of
// 20 gives 0.25. A time that is not a number shows a full bar.
double TimerBar::fraction(float timeLeft, float timeTotal) {
    const float divisor = timeTotal > 0.1f ? timeTotal : 0.1f;
    const double q = double(timeLeft) / double(divisor);
    if (std::isnan(q)) return 1;
    return std::max(0.0, std::min(q, 1.0));
}

// The limits belong to the lower colour: exactly 0.5 is already warning and exactly 0.2 is wrong.
TimerBar::Fill TimerBar::fillFor(double fraction) {
    if (fraction > 0.5) return Fill::correct;
    if (fraction > 0.2) return Fill::warning;
    return Fill::wrong;
}

double TimerBar::shownFraction() const {
    // A negative start marks that no animation has begun, so the target is shown directly.
    if (start_ < 0) return to_;
    const double k = std::clamp((clock_() - start_) / 0.12, 0.0, 1.0);
    return from_ + (to_ - from_) * k;
}

void TimerBar::setTime(float timeLeft, float timeTotal) {
    if (timeLeft == timeLeft_ && timeTotal == timeTotal_) return;
    timeLeft_ = timeLeft;
    timeTotal_ = timeTotal;
    const double f = fraction(timeLeft, timeTotal);
    // Different times can give the same fraction, such as 25 and 30 of 20, which both clamp to 1.
    if (f == to_) return;
    if (ReduceMotion::enabled() || !isVisible()) {
        from_ = to_ = f;
        start_ = -1;
    } else {
        // Must come before the next two lines, since shownFraction() reads both. Halfway from 0.8
        // to 0.6 the bar shows 0.7, and a new target moves on from there without a jump.
        from_ = shownFraction();
        to_ = f;
        start_ = clock_();
        if (!frames_.isActive()) frames_.start();
    }
    update();
}

void TimerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QRectF r = QRectF(rect());
    p.fillPath(capsule(r), Color(t.line));
    const double f = shownFraction();
    // The colour follows the fraction being shown, so it changes with the fill.
    const Fill fill = fillFor(f);
    const QColor c = fill == Fill::correct ? Color(t.correctBg) : fill == Fill::warning ? Color(t.warningBg)
                                                                                          : Color(t.wrongBg);
    const qreal w = r.width() * f;
    if (w > 0) p.fillPath(capsule(QRectF(r.left(), r.top(), w, r.height())), c);
}

}  // namespace brevanto::app
