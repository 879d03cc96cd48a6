/*
 * Plays the intro on a timeline measured from appearAt_: showing the view starts it, step() stamps
 * the start time of each part, and paintScene() turns those stamps into fades. While the view is
 * visible the frame clock drives step(); once hidden, a one-shot timer takes over so the end still
 * arrives. A click and the timeline's end both go through complete(), whose flag prevents a second
 * hand-over. artLayout() places the art clear of the caption, and paintScene() must use the same
 * fonts and gaps for that to hold.
 */
#include "app/scenes/CinematicView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTextOption>
#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Theme.h"
#include "app/scenes/AirportBuildings.h"
#include "app/scenes/Easing.h"
#include "core/design/BrandTokens.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {

using palomir::trainer::design::BrandTokens;

namespace {
// Seconds after appearance at which each flag turns on, and the hand-over.
constexpr double kCurtains = 0.05, kBuilding = 0.2, kIcao = 0.35, kText = 0.75, kHandOver = 2.2;
constexpr double kStillHandOver = 0.6;

// A part that has not started is at 0, which also keeps the curtains shut. Without animation a
// stamped part is at its end state at once.
double fadeIn(const std::optional<double>& at, double duration, double now, bool animate) {
    if (!at) return 0;
    return animate ? easeOutProgress(*at, duration, now) : 1.0;
}
}  // namespace

CinematicView::CinematicView(std::optional<Subject> subject, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), subject_(subject), onComplete_(std::move(onComplete)) {
    // With a subject the gradient covers the whole widget, so Qt need not clear it first. Without
    // one nothing is painted, and the attribute must stay off.
    setAttribute(Qt::WA_OpaquePaintEvent, subject_.has_value());
    offscreenStep_.setSingleShot(true);
    connect(&offscreenStep_, &QTimer::timeout, this, &CinematicView::step);
    connect(&SceneFrameClock::instance(), &SceneFrameClock::frame, this, [this](double) {
        // A running timeline advances even when hidden, if a frame arrives; a finished one needs
        // frames only for the glow on screen.
        if (running_ || isVisible()) {
            step();
            if (isVisible()) update();
        }
    });
}

CinematicView::~CinematicView() { SceneFrameClock::instance().unsubscribe(this); }

void CinematicView::setLanguage(std::string lang) {
    lang_ = std::move(lang);
    update();
}

// Wraps each view in a closure that holds its own copy, so the result stays usable after this
// function returns. Still buildings ignore the date; moving ones carry the motion settings passed
// in, so a changed setting needs a new Building.
std::optional<CinematicView::Building> CinematicView::buildingFor(Subject s, BackgroundMotion m, bool reduce) {
    auto still = [](auto view) {
        return Building{view.size, [view](double) { return view.canvas(); }};
    };
    auto moving = [](auto view) {
        return Building{view.size, [view](double date) { return view.canvasAt(date); }};
    };
    switch (s) {
        case Subject::AIR_LAW:
        case Subject::FLIGHT_PLANNING: return still(TerminalView{260});
        case Subject::AIRCRAFT_GENERAL_KNOWLEDGE:
        case Subject::PRINCIPLES_OF_FLIGHT: return still(HangarView{240});
        case Subject::HUMAN_PERFORMANCE: {
            WindSockView v; v.size = 130; v.backgroundMotion = m; v.reduceMotion = reduce;
            return moving(v);
        }
        case Subject::METEOROLOGY: {
            RadarView v; v.size = 160; v.backgroundMotion = m; v.reduceMotion = reduce;
            return moving(v);
        }
        case Subject::NAVIGATION:
        case Subject::OPERATIONAL_PROCEDURES: {
            ControlTowerView v; v.size = 130; v.lit = true; v.backgroundMotion = m; v.reduceMotion = reduce;
            return moving(v);
        }
        case Subject::COMMUNICATION: {
            CommsTowerView v; v.size = 110; v.lit = true; v.backgroundMotion = m; v.reduceMotion = reduce;
            return moving(v);
        }
    }
    // Reached only by a value outside the listed subjects; artLayout() then leaves canvas empty
    // and the scene is drawn without a building.
    return std::nullopt;
}

// Leaves completed_ alone, which is why it can hand over again on the next show.
void CinematicView::handOverEmpty() {
    if (onComplete_) onComplete_();
    emit completed();
}

// The flag is set before the closure runs, so a call coming back in from the closure returns at
// once. The view must outlive the closure and the signal's direct handlers: the signal is emitted
// after the closure, and step() still reads members afterwards.
void CinematicView::complete() {
    if (completed_) return;
    completed_ = true;
    if (onComplete_) onComplete_();
    emit completed();
}

void CinematicView::showEvent(QShowEvent*) {
    offscreenStep_.stop();
    if (!subject_) {
        handOverEmpty();
        return;
    }
    // Decided once per show, so the timeline keeps one length even if the motion setting changes
    // midway.
    animate_ = sceneAnimates(motion_, ReduceMotion::enabled());
    appearAt_ = SceneFrameClock::instance().now();
    running_ = true;
    if (!animate_) {
        // Without motion every part starts at appearance; fadeIn() then returns 1, and only the
        // shorter wait for the hand-over remains.
        startCurtainsAt_ = showBuildingAt_ = showIcaoAt_ = showTextAt_ = appearAt_;
    }
    SceneFrameClock::instance().subscribe(this);
    step();
}

void CinematicView::hideEvent(QHideEvent*) {
    SceneFrameClock::instance().unsubscribe(this);
    if (!running_) return;
    // Nothing paints off screen, but the timeline still ends (its hand-over is guarded).
    const double left = (animate_ ? kHandOver : kStillHandOver) - (SceneFrameClock::instance().now() - appearAt_);
    // Rounded up so the timer does not aim short of the end, and clamped at 0 when the end has
    // passed. Hidden 1.5 s into the animated intro, about 700 ms are left.
    offscreenStep_.start(std::max(0, int(std::ceil(left * 1000))));
}

void CinematicView::step() {
    if (!running_) return;
    const double now = SceneFrameClock::instance().now();
    const double e = now - appearAt_;
    if (animate_) {
        auto mark = [&](std::optional<double>& flag, double at) {
            // Stamps the planned time, not the time of the frame. If a frame comes late at 0.3 s,
            // the building still starts at 0.2 s and is already 0.1 s into its fade. The tiny
            // tolerance absorbs rounding, and a stamp once set is kept.
            if (!flag && e >= at - 1e-9) flag = appearAt_ + at;
        };
        mark(startCurtainsAt_, kCurtains);
        mark(showBuildingAt_, kBuilding);
        mark(showIcaoAt_, kIcao);
        mark(showTextAt_, kText);
    }
    if (e >= (animate_ ? kHandOver : kStillHandOver) - 1e-9) {
        // Cleared before the hand-over, so a nested step() returns early.
        running_ = false;
        complete();
        // Keep frames only for the pulsing glow while on screen.
        if (!animate_ || !isVisible()) SceneFrameClock::instance().unsubscribe(this);
    } else if (!isVisible() && !offscreenStep_.isActive()) {
        // A coarse Qt timer may fire slightly early; the step then finds time left and arms it
        // again for the remainder.
        offscreenStep_.start(std::max(0, int(std::ceil(((animate_ ? kHandOver : kStillHandOver) - e) * 1000))));
    }
}

void CinematicView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Does not stop the timeline: the curtains and fades carry on, and the later complete() at its
    // end does nothing.
    if (subject_) complete();
}

double CinematicView::glowPulse(double now) const {
    // The whole || chain is the condition: a still glow is 0.85 once the view has been shown and
    // 0.65 before.
    if (!animate_) return running_ || completed_ || startCurtainsAt_ ? 0.85 : 0.65;
    // Ease-in-out swell 0.65 → 1.05 and back, forever; calm takes three times as long.
    const double period = motion_ == BackgroundMotion::calm ? 6.6 : 2.2;
    // Folds time into a triangle wave: phase 0 to 1 climbs, 1 to 2 falls. With a period of 2.2,
    // 2.2 s gives x = 1 and a glow of 1.05, while 3.3 s gives phase 1.5 and x = 0.5 on the way
    // down. Times before appearance count as 0.
    const double phase = std::fmod(std::max(0.0, now - appearAt_) / period, 2.0);
    const double x = phase < 1 ? phase : 2 - phase;
    return 0.65 + 0.4 * easeInOut(x);
}

void CinematicView::paintEvent(QPaintEvent*) {
    if (!subject_) return;
    QPainter p(this);
    paintScene(p, SceneFrameClock::instance().now());
}

namespace {
struct CaptionFonts {
    QFont tagline, name, code;
};
// Shared by artLayout() and paintScene(), so the caption is measured in the fonts it is drawn
// with.
CaptionFonts captionFonts() {
    CaptionFonts f{QVTextStyle::body(), QVFont::display(32), QVFont::mono(12, QFont::DemiBold)};
    f.tagline.setPointSizeF(11);
    f.code.setLetterSpacing(QFont::AbsoluteSpacing, 4.2);
    return f;
}
}  // namespace

CinematicView::ArtLayout CinematicView::artLayout(double now) const {
    ArtLayout out;
    const QRectF full(0, 0, width(), height());
    // Caps the column and centres it: a 1200 × 900 widget gets an 840 × 860 column starting at
    // (180, 20).
    const double cw = std::min(full.width(), 840.0), ch = std::min(full.height(), 860.0);
    out.content = QRectF(full.center().x() - cw / 2, full.center().y() - ch / 2, cw, ch);
    out.centre = out.content.center();
    if (!subject_) return out;
    const double art = padArtScaleFactor(1.5);
    const CaptionFonts fonts = captionFonts();
    const QString tagline =
        QString::fromStdString(palomir::trainer::i18n::SubjectStrings::tagline(lang_, *subject_));
    const double tagWidth = std::max(0.0, out.content.width() - 64);
    const double tagH = QFontMetricsF(fonts.tagline)
                            .boundingRect(QRectF(0, 0, tagWidth, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, tagline)
                            .height();
    // Adds up the caption from the bottom: margin, tagline, gap, 2-point rule, gap, name, gap,
    // code. paintScene() steps through the same numbers, so a change there belongs here too.
    out.captionTop = out.content.bottom() - 80 - tagH - 6 - 2 - 6 - QFontMetricsF(fonts.name).height() - 6 -
                     QFontMetricsF(fonts.code).height();
    const auto building = buildingFor(*subject_, motion_, ReduceMotion::enabled());
    if (!building) return out;
    out.canvas = building->canvasAt(now);
    // Centred in the column; in a window too low for both, the art rises
    // until the building clears the caption instead of running into it.
    const double half = out.canvas->height / 2 * art;
    // The lowest centre that keeps 12 points between building and caption. With a column from 0 to
    // 600, captionTop 400 and half 150, the centre moves from 300 to 238. With half 200 the limit
    // would be 188, but the column's top edge wins and the centre stops at 200.
    const double clear = out.captionTop - 12 - half;
    if (clear < out.centre.y()) out.centre.setY(std::max(out.content.top() + half, clear));
    const double halfW = out.canvas->width / 2 * art;
    out.building = QRectF(out.centre.x() - halfW, out.centre.y() - half, 2 * halfW, 2 * half);
    return out;
}

// Layers go back to front, with the curtains last so that they cover everything while closed. Each
// fading part restores the painter, so its opacity and scale do not reach the next.
void CinematicView::paintScene(QPainter& p, double now) {
    if (!subject_) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const auto pal = BrandTokens::paletteFor(*subject_);
    const QColor surface = Color(pal.surface), paper = Color(pal.paper), accent = Color(pal.accent),
                 ink = Color(pal.ink), mist = Color(pal.mist);
    const QRectF full(0, 0, width(), height());

    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, surface);
    bg.setColorAt(1, paper);
    p.fillRect(full, bg);

    const ArtLayout layout = artLayout(now);
    const QRectF content = layout.content;
    const QPointF c = layout.centre;
    const std::optional<VbCanvas>& canvas = layout.canvas;
    const double art = padArtScaleFactor(1.5);

    namespace i18n = palomir::trainer::i18n;
    const QString code = QString::fromUtf8(palomir::trainer::domain::icao(*subject_).data(),
                                           int(palomir::trainer::domain::icao(*subject_).size()));
    const QString name = QString::fromStdString(i18n::SubjectStrings::name(lang_, *subject_));
    const QString tagline = QString::fromStdString(i18n::SubjectStrings::tagline(lang_, *subject_));
    const CaptionFonts fonts = captionFonts();
    const QFont& tagFont = fonts.tagline;
    const QFont& nameFont = fonts.name;
    const QFont& codeFont = fonts.code;
    const QFontMetricsF nfm(nameFont), cfm(codeFont);
    const double tagWidth = std::max(0.0, content.width() - 64);
    const QRectF tagRect = QFontMetricsF(tagFont).boundingRect(QRectF(0, 0, tagWidth, 1e6),
                                                               Qt::AlignHCenter | Qt::TextWordWrap, tagline);

    // Glow.
    {
        const double g = glowPulse(now) * art;
        // The gradient reaches past the drawn circle, 200 against 180, so a faint rim of about
        // 0.045 alpha remains where the circle ends.
        QRadialGradient rg(c, 200 * g);
        rg.setColorAt(0, withOpacity(accent, 0.45));
        rg.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(c, 180 * g, 180 * g);
    }
    // Giant code.
    {
        const double k = fadeIn(showIcaoAt_, 0.7, now, animate_);
        if (k > 0) {
            p.save();
            p.setOpacity(k);
            p.translate(c);
            // Shrinks into place while fading in: 1.2 at the start, 1.1 at k = 0.5, 1.0 at the
            // end, each times the art scale.
            const double s = (1.2 + (1.0 - 1.2) * k) * art;
            p.scale(s, s);
            p.setFont(QVFont::display(160));
            p.setPen(withOpacity(accent, 0.18));
            p.drawText(QRectF(-400, -150, 800, 300), Qt::AlignCenter, code);
            p.restore();
        }
    }
    // Building.
    if (canvas) {
        const double k = fadeIn(showBuildingAt_, 0.7, now, animate_);
        if (k > 0) {
            p.save();
            p.setOpacity(k);
            p.translate(c);
            // Ends at exactly the art scale, so the settled building fills the frame that
            // artLayout() reports.
            const double s = (0.85 + 0.15 * k) * art;
            p.scale(s, s);
            canvas->render(p, QPointF(-canvas->width / 2, -canvas->height / 2));
            p.restore();
        }
    }
    // Caption, bottom-anchored 80 points above the content's bottom.
    {
        const double k = fadeIn(showTextAt_, 0.5, now, animate_);
        if (k > 0) {
            p.save();
            p.setOpacity(k);
            // Hides the outer c on purpose of position: the caption stays centred on the column
            // even when the art has been raised.
            const QPointF c = content.center();
            double y = content.bottom() - 80;
            const QRectF tagDraw(c.x() - tagWidth / 2, y - tagRect.height(), tagWidth, tagRect.height());
            p.setFont(tagFont);
            p.setPen(mist);
            p.drawText(tagDraw, Qt::AlignHCenter | Qt::TextWordWrap, tagline);
            y = tagDraw.top() - 6;
            p.fillRect(QRectF(c.x() - 30, y - 2, 60, 2), accent);
            // Skips the rule's 2 points and the gap above it, leaving y at the bottom edge of the
            // name.
            y -= 2 + 6;
            p.setFont(nameFont);
            p.setPen(ink);
            p.drawText(QRectF(content.left(), y - nfm.height(), content.width(), nfm.height()), Qt::AlignCenter, name);
            y -= nfm.height() + 6;
            p.setFont(codeFont);
            p.setPen(accent);
            p.drawText(QRectF(content.left(), y - cfm.height(), content.width(), cfm.height()), Qt::AlignCenter, code);
            p.restore();
        }
    }
    // Curtains: closed they meet in the middle; opening they shrink to the edges.
    {
        const double open = fadeIn(startCurtainsAt_, 1.1, now, animate_);
        // Each panel covers half the width when closed: at 1200 points it is 600 wide, 300 at open
        // = 0.5, and gone at 1, so a still intro has no curtains.
        const double panel = full.width() / 2 * (1 - open);
        if (panel > 0) {
            p.fillRect(QRectF(0, 0, panel, full.height()), ink);
            p.fillRect(QRectF(full.width() - panel, 0, panel, full.height()), ink);
        }
    }
}

}  // namespace brevanto::app
