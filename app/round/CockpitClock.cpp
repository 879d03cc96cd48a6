/*
 * Shows a symbol, a caption and a time: either what is left of the question or the study time of
 * today. It runs no timer and does not switch modes itself; a click calls onToggle, and the owner
 * feeds ticks and mode changes through setValues(). The texts are derived from the stored values
 * on demand, so the accessible name, the size and the painting draw on the same methods.
 */
#include "app/round/CockpitClock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundWidgets.h"
#include "core/domain/FlightTime.h"

namespace brevanto::app {

using palomir::trainer::domain::FlightTime;

namespace {
QFont captionFont() { return withSpacing(QVFont::mono(9, QFont::DemiBold), 3.15); }
QFont valueFont() { return withSpacing(QVFont::mono(12, QFont::DemiBold), 1.44); }
}  // namespace

CockpitClock::CockpitClock(std::string mode, std::int64_t studyTodaySeconds, float timeLeft, float timeTotal,
                           bool active, std::function<void()> onToggle, QWidget* parent)
    : QVButton(parent), mode_(std::move(mode)), study_(studyTodaySeconds), timeLeft_(timeLeft),
      timeTotal_(timeTotal), active_(active) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(roundText("clock.switch"));
    connect(this, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle) onToggle();
    });
    setAccessibleName(caption() + ": " + valueText());
}

void CockpitClock::setValues(std::string mode, std::int64_t studyTodaySeconds, float timeLeft, float timeTotal,
                             bool active) {
    // The shown texts are compared, not the numbers. The new values are stored before the early
    // return, so none is lost when a tick leaves the text as it was.
    const QString before = valueText() + caption();
    // This has to come before the next line, which moves mode away.
    const bool modeChanged = mode != mode_;
    mode_ = std::move(mode);
    study_ = studyTodaySeconds;
    timeLeft_ = timeLeft;
    timeTotal_ = timeTotal;
    active_ = active;
    const QString after = valueText() + caption();
    if (after == before) return;  // most ticks change nothing visible in today mode
    setAccessibleName(caption() + ": " + valueText());
    if (modeChanged) updateGeometry();
    update();
}

int CockpitClock::elapsedSeconds(float timeLeft, float timeTotal, bool active) {
    // Fractions are dropped: 60 in total with 47.5 left gives 12. An inactive question, or more
    // time left than the total, gives 0, so nothing is taken off the study time.
    if (!active) return 0;
    const double d = std::trunc(double(timeTotal) - double(timeLeft));
    return d > 0 ? int(d) : 0;
}

QString CockpitClock::caption() const { return roundText(countdownMode() ? "clock.countdown" : "clock.today"); }

QString CockpitClock::valueText() const {
    if (countdownMode()) return QString::fromStdString(FlightTime::countdown(timeLeft_));
    // With 3590 stored seconds and 12 of the open question the total is 3602. The sum is made in
    // 64 bits and capped before the cast below, which could otherwise change an oversized value.
    std::int64_t total = study_ + elapsedSeconds(timeLeft_, timeTotal_, active_);
    total = std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max());
    return QString::fromStdString(FlightTime::studyClock(std::int32_t(total)));
}

QString CockpitClock::symbolText() const {
    return countdownMode() ? QString::fromUtf8("\u23F1") : QString::fromUtf8("\U0001F550");
}

QSize CockpitClock::sizeHint() const {
    const QFontMetricsF cf(captionFont()), vf(valueFont()), sf(rstyle::caption());
    // Wide enough for the longer of both modes' values, so ticks never resize it.
    const qreal textW = std::max({cf.horizontalAdvance(caption().toUpper()), vf.horizontalAdvance(valueText()),
                                  vf.horizontalAdvance(QStringLiteral("00:00 h"))});
    // 10 at either side and 6 between symbol and text, the same distances paintLabel() uses;
    // change them together or the caption may be elided.
    const qreal w = 10 + sf.horizontalAdvance(symbolText()) + 6 + textW + 10;
    const qreal h = 5 + cf.height() + vf.height() + 5;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void CockpitClock::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    const QPainterPath shape = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, Color(t.cardBg));
    p.setPen(QPen(Color(t.lineHi), 1));
    p.drawPath(shape);
    const QFontMetricsF sf(rstyle::caption()), cf(captionFont()), vf(valueFont());
    qreal x = rect.left() + 10;
    p.setFont(rstyle::caption());
    p.setPen(Color(t.text));
    p.drawText(QRectF(x, rect.top(), sf.horizontalAdvance(symbolText()) + 1, rect.height()), Qt::AlignVCenter,
               symbolText());
    x += sf.horizontalAdvance(symbolText()) + 6;
    // Centres caption and value as one block. Drawing text at a point takes the baseline, hence
    // the ascents added below.
    const qreal top = rect.top() + (rect.height() - cf.height() - vf.height()) / 2;
    p.setFont(captionFont());
    p.setPen(Color(t.softText));
    p.drawText(QPointF(x, top + cf.ascent()),
               cf.elidedText(caption().toUpper(), Qt::ElideRight, rect.right() - 10 - x));
    p.setFont(valueFont());
    p.setPen(Color(t.text));
    p.drawText(QPointF(x, top + cf.height() + vf.ascent()), valueText());
}

}  // namespace brevanto::app
