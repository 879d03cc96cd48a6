/*
 * Draws a wheel of subject nodes that the user turns by dragging, with a readout at its centre and
 * a caption for the node at the top. The one value behind the layout is rotation_: node positions
 * and the focused index are derived from it by FlightPathModel. WheelArea turns mouse events into
 * dragTo() and endDrag(); endDrag() starts a spring towards the nearest node position, which
 * tick() advances until it settles. Showing the view runs load(), which refreshes the game state
 * and then the coverage, and refreshTexts() passes both to the caption and the accessible texts.
 * subjects_, nodes_ and focus_ share one index and must keep the same length.
 */
#include "app/progress/FlightPathView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/AccentPill.h"
#include "app/design/PadLayout.h"
#include "app/design/QVFont.h"
#include "app/design/ReduceMotion.h"
#include "app/design/Shapes.h"
#include "app/home/GameStateObserver.h"
#include "app/home/MenuSubjects.h"
#include "app/platform/GuiDelivery.h"
#include "app/progress/ProgressText.h"
#include "app/progress/ProgressWidgets.h"
#include "core/design/BrandTokens.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::i18n::SubjectStrings;
namespace pt = progress_text;
namespace pu = progress_ui;
namespace async = palomir::trainer::async;

constexpr double kTwoPi = 2 * M_PI;
// The first spring moves the wheel's angle after a drag, the second the focus amount of a single
// node between 0 and 1.
const Spring kSnapSpring{0.35, 0.8};
const Spring kFocusSpring{0.3, 0.85};

QColor onSkyDeep(const PalomirThemeColors& t, qreal opacity = 1) { return withOpacity(Color(t.tokens.onSkyDeep), opacity); }
QVText::ColorRole skyRole(qreal opacity = 1) {
    return [opacity](const PalomirThemeColors& t) { return onSkyDeep(t, opacity); };
}

// Rounds halves away from zero, as the snap and the focus do.
double roundAway(double x) { return std::round(x); }

}  // namespace

// ---- model ----

int FlightPathModel::focused(double rotation, int n) {
    // A negative rotation brings higher indices to the top. With n = 4 a step is a quarter turn: a
    // rotation of -π/2 gives k = 1 and node 1, while +π/2 gives k = -1, which becomes 3. The
    // remainder is taken before the cast to int, so many turns in either direction still give an
    // index from 0 to n - 1. For n = 0 the result is 0, which is not a valid index, so callers
    // check it against the size.
    if (n <= 0) return 0;
    const double k = roundAway(rotation / (-kTwoPi / n));
    const double m = std::fmod(k, double(n));
    int r = int(m);
    if (r < 0) r += n;
    return r;
}

double FlightPathModel::snapTarget(double rotation, int n) {
    // The target is the nearest multiple of the step and is not reduced to one turn. With n = 4, a
    // rotation of 7.0 goes to 4 steps, about 6.28, not to 0, so the spring travels the short way.
    // Halves round as in focused(), so a wheel let go exactly between two nodes settles on the one
    // already in focus.
    if (n <= 0) return rotation;
    const double step = kTwoPi / n;
    return roundAway(rotation / step) * step;
}

// Screen y grows downwards, so -π/2 is the top: node 0 stands there at rotation 0, and a growing
// rotation turns the wheel clockwise.
double FlightPathModel::nodeAngle(int i, int n, double rotation) { return (kTwoPi / n) * i - M_PI / 2 + rotation; }

QPointF FlightPathModel::nodeCentre(int i, int n, double rotation, QPointF centre, double radius) {
    const double a = nodeAngle(i, n, rotation);
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

QPainterPath FlightPathModel::link(QPointF p1, QPointF p2) {
    QPainterPath path(p1);
    // The control point lies 24 above the middle of the straight line, and a quadratic curve goes
    // half way towards it, so the arc passes 12 above the middle. The lift is upwards on the
    // screen, wherever on the wheel the link lies.
    const QPointF mid = (p1 + p2) / 2 - QPointF(0, 24);
    path.quadTo(mid, p2);
    return path;
}

double FlightPathModel::wrapDelta(double angle, double grabAngle) {
    // atan2 jumps from π to -π on the left of the centre. Grabbed at 3.0 and now at -3.0, the
    // plain difference is -6.0, corrected to about 0.28. Two atan2 results differ by at most 2π,
    // so one correction is enough. In a drag of more than half a turn the result shifts by a full
    // turn, which leaves the nodes where they would be anyway.
    double d = angle - grabAngle;
    if (d > M_PI) d -= kTwoPi;
    if (d < -M_PI) d += kTwoPi;
    return d;
}

double FlightPathModel::overallCoverage(const std::map<Subject, CoveragePoint>& coverage) {
    // The counts are pooled before dividing, so large subjects weigh more: 10 of 100 and 10 of 10
    // give 20/110, about 0.18, not the mean of the two fractions. An empty map or a total below 1
    // gives 0.
    std::int32_t answered = 0, total = 0;
    for (const auto& [s, p] : coverage) {
        // Sums of 32-bit counts, as stored; wrap-around is not a case a catalogue reaches.
        answered = std::int32_t(std::uint32_t(answered) + std::uint32_t(p.answered));
        total = std::int32_t(std::uint32_t(total) + std::uint32_t(p.total));
    }
    if (total < 1) return 0;
    return double(answered) / double(total);
}

QString FlightPathModel::nodeVoiceOver(const std::string& lang, float accuracy, std::int32_t answered,
                                       const std::optional<CoveragePoint>& coverage) {
    // Accuracy is left out until something has been answered, and coverage while it is unknown.
    // With neither, the result is an empty string, since join() adds no separator on its own.
    QStringList parts;
    if (answered >= 1)
        parts << pt::ui(lang, "flightpath.accuracy") + QLatin1Char(' ') + QString::number(pt::percentOf(accuracy)) +
                     QStringLiteral(" %");
    if (coverage)
        parts << pt::ui(lang, "flightpath.coverage") + QLatin1Char(' ') + QString::number(coverage->answered) +
                     QStringLiteral(" / ") + QString::number(coverage->total);
    return parts.join(QStringLiteral(", "));
}

// ---- wheel area ----

// The area between header and footer: arcs and centre readout painted
// behind the node buttons; a drag anywhere in it (nodes included) turns the
// wheel once the pointer has moved 8 points.
class WheelArea : public QWidget {
public:
    explicit WheelArea(FlightPathView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("wheelArea"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QPointF centre() const { return QPointF(width() * 0.5, height() * 0.5); }
    // The shorter side decides, so the ring fits in both directions: an area of 400 by 600 gives a
    // radius of 136.
    double radius() const { return std::min(width(), height()) * 0.34; }
    // The nodes lie on top of this widget and receive the mouse first. The event filter lets a
    // drag that begins on a node turn the wheel too.
    void watch(QWidget* node) { node->installEventFilter(this); }

protected:
    void paintEvent(QPaintEvent*) override;
    // Node geometry depends on this widget's size and is not managed by a layout, so it is worked
    // out again on each resize.
    void resizeEvent(QResizeEvent*) override { view_->relayoutNodes(); }
    void mousePressEvent(QMouseEvent* e) override { press(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override { move(e->position(), nullptr); }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (!releasing_) release();  // a node's cancelled press bubbles up here
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        // While the made-up release from move() is on its way, the filter stays out of it.
        // Otherwise it would find dragging_ set, end the drag just begun and keep the release from
        // the node.
        if (!w || releasing_) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                // The position is mapped to the wheel's coordinates because the node itself moves
                // during a drag, which makes its local coordinates useless for measuring.
                // Returning false lets the button see the press as well, so a plain click still
                // works.
                press(w->mapTo(this, static_cast<QMouseEvent*>(e)->position()));
                return false;
            case QEvent::MouseMove:
                return move(w->mapTo(this, static_cast<QMouseEvent*>(e)->position()), w);
            case QEvent::MouseButtonRelease:
                // After a drag the node has already had its release, so the real one is swallowed
                // here. Below the threshold the release goes on to the button, which then clicks.
                if (dragging_) {
                    release();
                    return true;
                }
                pressed_ = false;
                return false;
            default: return false;
        }
    }

private:
    void press(QPointF at) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = at;
    }
    // Returns true when the event has been used for turning, which keeps it from the node. With a
    // threshold of 8, a move of (3, 7) has length 7.6 and is still a click, while (5, 7) has 8.6
    // and starts the drag.
    bool move(QPointF at, QWidget* node) {
        if (!pressed_) return false;
        if (!dragging_) {
            const QPointF d = at - pressAt_;
            if (std::hypot(d.x(), d.y()) < FlightPathView::kDragThreshold) return false;
            dragging_ = true;
            // The press becomes a drag: let the node go without a click.
            if (auto* b = qobject_cast<QAbstractButton*>(node)) {
                // A release far outside the button makes it drop its pressed look without emitting
                // clicked(). The button ignores such a release, so it travels up to this widget's
                // mouseReleaseEvent(), where releasing_ keeps it from ending the drag. sendEvent()
                // returns after delivery, so the flag covers the whole trip.
                QMouseEvent up(QEvent::MouseButtonRelease, QPointF(-10000, -10000), QPointF(-10000, -10000),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                releasing_ = true;
                QCoreApplication::sendEvent(b, &up);
                releasing_ = false;
            }
        }
        view_->dragTo(at);
        return true;
    }
    void release() {
        // The flag is copied before both are cleared, so a press without a drag does not start a
        // snap and endDrag() runs with the pointer state already reset.
        const bool wasDragging = dragging_;
        pressed_ = dragging_ = false;
        if (wasDragging) view_->endDrag();
    }

    FlightPathView* view_;
    bool pressed_ = false, dragging_ = false;
    bool releasing_ = false;  // our own release of a node passes through untouched
    QPointF pressAt_;
};

void WheelArea::paintEvent(QPaintEvent*) {
    const auto& theme = palomirTheme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(view_->subjects_.size());
    const QPointF c = centre();
    const double r = radius();

    // All arcs in one pass.
    QPen dash(onSkyDeep(theme, 0.35), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths are counted in pen widths, so dividing by 1.5 gives dashes and gaps of 7
    // points.
    dash.setDashPattern({7 / 1.5, 7 / 1.5});
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        const QPointF p1 = FlightPathModel::nodeCentre(i, n, view_->rotation_, c, r);
        // The modulo links the last node back to the first and so closes the ring.
        const QPointF p2 = FlightPathModel::nodeCentre((i + 1) % n, n, view_->rotation_, c, r);
        p.drawPath(FlightPathModel::link(p1, p2));
    }

    // Centre readout.
    const auto& state = view_->observer_->state();
    // Before the first answer the hint text in the other branch takes the place of the readout.
    // The ring here shows coverage, while the number inside it shows accuracy.
    if (state && state->totalAnswered > 0) {
        const QRectF sq(c - QPointF(59, 59), QSizeF(118, 118));
        p.setPen(QPen(onSkyDeep(theme, 0.18), 8));
        p.drawEllipse(sq.adjusted(4, 4, -4, -4));
        const double cov = std::clamp(view_->overallCoverage(), 0.0, 1.0);
        if (cov > 0) {
            p.setPen(QPen(Color(theme.tokens.accent), 8, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree from three o'clock, with positive spans
            // counter-clockwise. 90 * 16 is therefore the top and the minus sign makes the arc run
            // clockwise: a coverage of 0.25 gives a span of -1440.
            p.drawArc(sq, 90 * 16, -int(std::lround(cov * 360 * 16)));
        }
        QFont label = pt::spaced(QVFont::mono(8, QFont::DemiBold), 1.6);
        QFont value = QVFont::display(34);
        const QString top = pt::ui(view_->lang_, "flightpath.accuracy").toUpper();
        const QString big = QString::number(pt::percentOf(state->overallAccuracy())) + QLatin1Char('%');
        const QFontMetricsF lm(label), vm(value);
        const double h = lm.height() + vm.height();
        double y = c.y() - h / 2;
        p.setFont(label);
        p.setPen(onSkyDeep(theme, 0.7));
        p.drawText(QRectF(sq.left(), y, sq.width(), lm.height()), Qt::AlignCenter, top);
        y += lm.height();
        p.setFont(value);
        p.setPen(onSkyDeep(theme));
        p.drawText(QRectF(sq.left() - 20, y, sq.width() + 40, vm.height()), Qt::AlignCenter, big);
    } else {
        const QFont f = pt::subheadline(QFont::DemiBold);
        const QString text = pt::ui(view_->lang_, "flightpath.empty");
        // The text is first measured when wrapped at 150, as its height is needed to centre the
        // block on the wheel.
        const QRectF box = QFontMetricsF(f).boundingRect(QRectF(0, 0, 150, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text);
        p.setFont(f);
        p.setPen(onSkyDeep(theme));
        p.drawText(QRectF(c.x() - 75, c.y() - box.height() / 2, 150, box.height() + 1),
                   Qt::AlignHCenter | Qt::TextWordWrap, text);
    }
}

// ---- screen ----

FlightPathView::FlightPathView(ProgressCore core, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), cb_(std::move(callbacks)) {
    setObjectName(QStringLiteral("FlightPathView"));
    observer_ = new GameStateObserver(core_.snapshot, this);
    // An empty settings function counts as having no settings. If the licence yields no subjects,
    // the full list is used, so that the wheel has nodes to show.
    subjects_ = MenuSubjects::forSelectedLicense(core_.settings ? core_.settings() : std::nullopt);
    if (subjects_.empty()) subjects_ = MenuSubjects::all();
    lang_ = core_.lang();
    focus_.resize(subjects_.size());
    // About 60 ticks per second. The timer is started when a motion begins, and tick() stops it
    // once nothing moves.
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, &FlightPathView::tick);

    auto* column = new QWidget;
    auto* col = pu::vbox(column, 0);

    auto* header = new QWidget;
    auto* hl = pu::hbox(header, 6, QMargins(8, 0, 8, 0));
    back_ = pu::symbolButton([] { return std::string("chevron.left"); }, 17, skyRole(), pt::ui(lang_, "common.back"),
                             [this] {
                                 if (cb_.onBack) cb_.onBack();
                             });
    back_->setObjectName(QStringLiteral("back"));
    hl->addWidget(back_);
    auto* title = pu::text(pt::ui(lang_, "menu.flightPath"), pt::title3(QFont::DemiBold), skyRole());
    title->setObjectName(QStringLiteral("title"));
    hl->addWidget(title);
    hl->addStretch(1);
    header->setMinimumHeight(44);
    col->addWidget(header);

    wheel_ = new WheelArea(this);
    col->addWidget(wheel_, 1);
    for (std::size_t i = 0; i < subjects_.size(); ++i) {
        const Subject s = subjects_[i];
        auto* node = new QVButton(wheel_, 0.97);
        node->setObjectName(QStringLiteral("node.") + pt::q(std::string(palomir::trainer::domain::storageId(s))));
        node->setCursor(Qt::PointingHandCursor);
        node->setFocusPolicy(Qt::TabFocus);
        // The painter runs long after this loop, so the index and the subject are captured by
        // value. It reads focus, coverage and state afresh at each paint, which is why a plain
        // update() is enough to show a change.
        node->setLabelPainter([this, i, s](QPainter& p, const QRectF& r, const PalomirThemeColors&) {
            const auto palette = BrandTokens::paletteFor(s);
            const double f = focusAmount(int(i));
            const double radius = kNodeRadius * (1 + (kFocusScale - 1) * f);
            const QPointF c = r.center();
            p.setRenderHint(QPainter::Antialiasing);
            // Ring of the coverage fraction around the node.
            const double ringR = radius + 8;
            const QColor accent = Color(palette.accent);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(accent, 0.22), 4));
            p.drawEllipse(c, ringR - 2, ringR - 2);
            double fraction = 0;
            if (auto it = coverage_.find(s); it != coverage_.end()) fraction = it->second.fraction();
            if (fraction > 0) {
                p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
                p.drawArc(QRectF(c - QPointF(ringR, ringR), QSizeF(2 * ringR, 2 * ringR)), 90 * 16,
                          -int(std::lround(fraction * 360 * 16)));
            }
            // Disc with its border inside.
            const double border = 2 + f;
            p.setPen(Qt::NoPen);
            p.setBrush(Color(palette.surface));
            p.drawEllipse(c, radius, radius);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(accent, border));
            // A stroke is centred on its outline, so moving the outline in by half the width keeps
            // its outer edge on the disc's edge. In full focus the border is 3 wide and its
            // outline lies 1.5 inside.
            p.drawEllipse(c, radius - border / 2, radius - border / 2);
            // Code and accuracy.
            const auto& st = observer_->state();
            std::int32_t answered = 0;
            float accuracy = 0;
            if (st) {
                if (const auto* ps = st->perSubject.find(s)) {
                    answered = ps->answered;
                    accuracy = ps->accuracy();
                }
            }
            const QColor ink = Color(palette.ink);
            const QFont code = pt::spaced(QVFont::mono(11 + f, QFont::DemiBold), 2.2);
            const QFont pct = pt::spaced(QVFont::mono(12, QFont::DemiBold), 1.44);
            const QFontMetricsF cm(code), pm(pct);
            // Without answers the percentage is dropped and the code alone is centred; with
            // answers both lines and the gap of 1 between them are centred as one block.
            const bool showPct = answered >= 1;
            const double h = cm.height() + (showPct ? 1 + pm.height() : 0);
            double y = c.y() - h / 2;
            p.setFont(code);
            p.setPen(ink);
            p.drawText(QRectF(c.x() - radius, y, 2 * radius, cm.height()), Qt::AlignCenter,
                       pt::q(std::string(palomir::trainer::domain::icao(s))));
            if (showPct) {
                y += cm.height() + 1;
                p.setFont(pct);
                p.setPen(withOpacity(ink, 0.8));
                p.drawText(QRectF(c.x() - radius, y, 2 * radius, pm.height()), Qt::AlignCenter,
                           QString::number(pt::percentOf(accuracy)) + QLatin1Char('%'));
            }
        });
        connect(node, &QAbstractButton::clicked, this, [this, s] {
            if (cb_.onSelectSubject) cb_.onSelectSubject(s);
        });
        wheel_->watch(node);
        nodes_.push_back(node);
    }

    auto* footer = new QWidget;
    auto* fl = pu::vbox(footer, 10, QMargins(24, 0, 24, 24));
    caption_ = new QWidget;
    caption_->setObjectName(QStringLiteral("caption"));
    auto* cv = pu::vbox(caption_, 3, QMargins(0, 0, 0, 10));
    auto* name = pu::text(QString(), pt::spaced(QVFont::mono(10, QFont::DemiBold), 2), skyRole(0.75), 0, true, 0.6);
    // The three object names in the caption are used by refreshTexts() and captionText() to find
    // these labels, and the results are not checked for null, so a rename must be made there too.
    name->setObjectName(QStringLiteral("captionName"));
    name->setAlignment(Qt::AlignCenter);
    cv->addWidget(name);
    auto* prog = pu::hbox(6);
    prog->addStretch(1);
    auto* progLabel = pu::text(QString(), pt::footnote(), skyRole(0.75));
    progLabel->setObjectName(QStringLiteral("captionLabel"));
    prog->addWidget(progLabel);
    auto* progValue = pu::text(QString(), QVFont::mono(13, QFont::DemiBold), skyRole());
    progValue->setObjectName(QStringLiteral("captionValue"));
    prog->addWidget(progValue);
    prog->addStretch(1);
    cv->addLayout(prog);
    fl->addWidget(caption_);

    stats_ = new QVButton(nullptr, 0.97);
    stats_->setObjectName(QStringLiteral("statistics"));
    stats_->setCursor(Qt::PointingHandCursor);
    stats_->setMinimumHeight(44);
    stats_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stats_->setLabelPainter([this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Color(t.tokens.lineHi), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
        const QColor ink = onSkyDeep(t);
        const QRectF in = r.adjusted(18, 0, -18, 0);
        ProgressSymbols::paint(p, "chart.bar.xaxis", QRectF(in.left(), in.center().y() - 7, 14, 14), ink);
        p.setFont(pt::subheadline(QFont::DemiBold));
        p.setPen(ink);
        p.drawText(QRectF(in.left() + 22, in.top(), in.width() - 40, in.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   pt::ui(lang_, "stats.title"));
        ProgressSymbols::paint(p, "chevron.right", QRectF(in.right() - 10, in.center().y() - 5, 10, 10), ink);
    });
    connect(stats_, &QAbstractButton::clicked, this, [this] {
        if (cb_.onStatistics) cb_.onStatistics();
    });
    fl->addWidget(stats_);

    community_ = new QVAccentPillButton(pt::ui(lang_, "community.title"));
    community_->setObjectName(QStringLiteral("community"));
    community_->setFullWidth(true);
    {
        QPixmap icon(32, 32);
        icon.fill(Qt::transparent);
        QPainter ip(&icon);
        ProgressSymbols::paint(ip, "bubble.left.and.bubble.right.fill", QRectF(0, 0, 32, 32),
                               Color(palomirTheme(this).tokens.onAccent));
        // Painting has to end before the pixmap is handed to the icon.
        ip.end();
        community_->setLeadingIcon(QIcon(icon));
    }
    connect(community_, &QAbstractButton::clicked, this, [this] {
        if (cb_.onCommunity) cb_.onCommunity();
    });
    fl->addWidget(community_);
    col->addWidget(footer);

    auto* outer = pu::vbox(this, 0);
    outer->addWidget(padColumn(column, 840));

    // Nodes and readout read the state when they paint, so besides the texts they need a repaint.
    connect(observer_, &GameStateObserver::stateChanged, this, [this] {
        refreshTexts();
        wheel_->update();
        for (auto* n : nodes_) n->update();
    });
    // The starting focus is set without a motion: the node at the top begins at 1, the others at
    // 0. refreshTexts() comes last because it uses the caption and the nodes made above.
    shownFocus_ = focused();
    for (std::size_t i = 0; i < focus_.size(); ++i) {
        const double v = int(i) == shownFocus_ ? 1 : 0;
        focus_[i].from = focus_[i].to = v;
    }
    refreshTexts();
}

FlightPathView::~FlightPathView() = default;

QWidget* FlightPathView::wheelArea() const { return wheel_; }

bool FlightPathView::reduceMotion() const { return ReduceMotion::enabled(); }

// How far node i is focused, from the spring while its motion is active and otherwise the value it
// was heading for. An index out of range gives 0.
double FlightPathView::focusAmount(int i) const {
    if (i < 0 || std::size_t(i) >= focus_.size()) return 0;
    const Motion& m = focus_[i];
    if (!m.active) return m.to;
    return m.spring.value(m.from, m.to, clock_() - m.start);
}

void FlightPathView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    load();
}

void FlightPathView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Nothing animates off screen: land every motion where it was heading.
    if (snap_.active) {
        rotation_ = snap_.to;
        snap_.active = false;
    }
    // `to` already holds each node's goal, so clearing the flag is enough for focusAmount() to
    // return the final value.
    for (auto& m : focus_) m.active = false;
    frames_.stop();
    relayoutNodes();
}

void FlightPathView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto sky = palomirTheme(this).sky();
    p.fillRect(rect(), sky.isEmpty() ? Color(palomirTheme(this).tokens.cardBg) : sky.back());
}

void FlightPathView::load() {
    // Coverage is requested after the refresh has finished, and its outcome is not looked at, so a
    // failed refresh does not hold back the coverage.
    gui::onGui(this, observer_->refresh(), [this](const async::Outcome<void>&) {
        const auto license = core_.selectedLicense();
        if (!core_.coverage) {
            coverage_.clear();
            refreshTexts();
            return;
        }
        async::Future<std::vector<CoveragePoint>> f;
        // The call can throw before it returns a future, which the outcome handler below would not
        // see. All three failures, a missing function, an exception and an error outcome, leave
        // the coverage empty.
        try {
            f = core_.coverage(license);
        } catch (...) {
            coverage_.clear();
            refreshTexts();
            return;
        }
        gui::onGui(this, f, [this](const async::Outcome<std::vector<CoveragePoint>>& o) {
            // Cleared first, so that subjects absent from the new answer do not keep old figures.
            // If a subject comes twice, the later point wins.
            coverage_.clear();
            if (!o.error())
                for (const auto& p : o.value()) coverage_[p.subject] = p;
            refreshTexts();
            wheel_->update();
            for (auto* n : nodes_) n->update();
        });
    });
}

void FlightPathView::dragTo(QPointF location) {
    const QPointF c = wheel_->centre();
    const double angle = std::atan2(location.y() - c.y(), location.x() - c.x());
    // An empty grabAngle_ marks the first call of a drag. That call records where the wheel was
    // taken hold of and turns it by 0, so the distance covered below the threshold causes no jump.
    // It also stops a running snap, letting the user catch the wheel in mid-motion.
    if (!grabAngle_) {
        grabAngle_ = angle;
        rotationAtDragStart_ = rotation_;
        snap_.active = false;
    }
    // Reckoned from the start of the drag each time instead of adding small steps, so rounding
    // errors do not build up.
    rotation_ = rotationAtDragStart_ + FlightPathModel::wrapDelta(angle, *grabAngle_);
    relayoutNodes();
    focusChanged();
}

void FlightPathView::endDrag() {
    // Without this reset the next drag would go on from the old grab point and the wheel would
    // jump.
    grabAngle_.reset();
    const double target = FlightPathModel::snapTarget(rotation_, int(subjects_.size()));
    if (reduceMotion()) {
        rotation_ = target;
        relayoutNodes();
        focusChanged();
        return;
    }
    snap_ = Motion{rotation_, target, clock_(), kSnapSpring, true};
    frames_.start();
}

// Puts the wheel at exactly this angle, without snapping to a node. A running snap has to be
// cancelled first, or the next tick would overwrite the value.
void FlightPathView::setRotation(double rotation) {
    snap_.active = false;
    rotation_ = rotation;
    relayoutNodes();
    focusChanged();
}

void FlightPathView::tick() {
    const double now = clock_();
    bool busy = false;
    // The snap is handled before the focus motions because focusChanged() can start new ones. The
    // loop below then counts them as busy; in the reverse order the timer could be stopped while
    // they still had to run.
    if (snap_.active) {
        const double t = now - snap_.start;
        if (t >= snap_.spring.settleTime()) {
            // Once the settle time is over the exact target is taken, so no remainder of the
            // spring stays in rotation_.
            rotation_ = snap_.to;
            snap_.active = false;
        } else {
            rotation_ = snap_.spring.value(snap_.from, snap_.to, t);
            busy = true;
        }
        focusChanged();
    }
    for (auto& m : focus_) {
        if (!m.active) continue;
        if (now - m.start >= m.spring.settleTime()) m.active = false;
        else busy = true;
    }
    // Done before the timer stops, so the last tick also lays out the nodes in their final places
    // and sizes.
    relayoutNodes();
    if (!busy) frames_.stop();
}

void FlightPathView::focusChanged() {
    const int f = focused();
    // Called on each change of the angle, but most of the work is needed just when another node
    // reaches the top.
    if (f == shownFocus_) return;
    const int old = shownFocus_;
    shownFocus_ = f;
    const double now = clock_();
    const bool animate = !reduceMotion() && isVisible();
    for (int i : {old, f}) {
        if (i < 0 || std::size_t(i) >= focus_.size()) continue;
        Motion& m = focus_[i];
        // Read before `to` is changed, because an idle node reports `to` as its amount. A node
        // that has grown to 0.4 when it loses the focus thus shrinks from 0.4 without a jump.
        const double from = focusAmount(i);
        m.to = i == f ? 1 : 0;
        if (animate) {
            m.from = from;
            m.start = now;
            m.spring = kFocusSpring;
            m.active = true;
        } else {
            m.from = m.to;
            m.active = false;
        }
    }
    if (animate) frames_.start();
    refreshTexts();
}

void FlightPathView::relayoutNodes() {
    const int n = int(subjects_.size());
    const QPointF c = wheel_->centre();
    const double r = wheel_->radius();
    for (int i = 0; i < n; ++i) {
        const double radius = kNodeRadius * (1 + (kFocusScale - 1) * focusAmount(i));
        // The coverage ring lies 8 outside the disc and half of its 4-wide stroke adds 2 more: 10
        // on each side, 20 in all. A smaller square would cut the ring off.
        const double side = 2 * radius + 20;
        const QPointF p = FlightPathModel::nodeCentre(i, n, rotation_, c, r);
        nodes_[i]->setGeometry(QRectF(p - QPointF(side / 2, side / 2), QSizeF(side, side)).toAlignedRect());
        nodes_[i]->update();
    }
    // Node i has the focus ring drawn larger: keep the focused one on top.
    if (shownFocus_ >= 0 && shownFocus_ < n) nodes_[shownFocus_]->raise();
    wheel_->update();
}

// Gives the centre readout as text. The condition and the wording have to match
// WheelArea::paintEvent(), which draws it separately.
QString FlightPathView::centreText() const {
    const auto& s = observer_->state();
    if (s && s->totalAnswered > 0)
        return pt::ui(lang_, "flightpath.accuracy").toUpper() + QLatin1Char(' ') +
               QString::number(pt::percentOf(s->overallAccuracy())) + QLatin1Char('%');
    return pt::ui(lang_, "flightpath.empty");
}

QString FlightPathView::captionText() const {
    // isHidden() reports the caption's own setting, not whether the window is on screen, so the
    // text can be read before the view is shown.
    if (caption_->isHidden()) return {};
    const auto* name = caption_->findChild<QVText*>(QStringLiteral("captionName"));
    const auto* label = caption_->findChild<QVText*>(QStringLiteral("captionLabel"));
    const auto* value = caption_->findChild<QVText*>(QStringLiteral("captionValue"));
    return name->shownText() + QLatin1Char('\n') + label->text() + QLatin1Char(' ') + value->text();
}

void FlightPathView::refreshTexts() {
    if (core_.lang() != lang_) lang_ = core_.lang();
    const auto& s = observer_->state();
    const bool show = s && s->totalAnswered >= 1;
    caption_->setVisible(show);
    const int f = focused();
    // The index is checked because focused() returns 0 even when there are no subjects.
    if (show && f < int(subjects_.size())) {
        caption_->findChild<QVText*>(QStringLiteral("captionName"))
            ->setText(pt::q(SubjectStrings::name(lang_, subjects_[f])));
        caption_->findChild<QVText*>(QStringLiteral("captionLabel"))->setText(pt::ui(lang_, "flightpath.progress"));
        // The percentage is cut, not rounded: 199 of 200 reads 99%, so the caption does not show
        // 100% before everything is covered.
        caption_->findChild<QVText*>(QStringLiteral("captionValue"))
            ->setText(QString::number(int(std::trunc(overallCoverage() * 100))) + QLatin1Char('%'));
        caption_->setAccessibleName(SubjectStrings::name(lang_, subjects_[f]).c_str() + QStringLiteral(", ") +
                                    pt::ui(lang_, "flightpath.progress"));
    }
    // Nodes paint their own labels, so a screen reader depends on the texts set here. A subject
    // without statistics keeps answered at 0, and nodeVoiceOver() then leaves out its accuracy.
    for (std::size_t i = 0; i < subjects_.size(); ++i) {
        const Subject sub = subjects_[i];
        std::int32_t answered = 0;
        float accuracy = 0;
        if (s) {
            if (const auto* ps = s->perSubject.find(sub)) {
                answered = ps->answered;
                accuracy = ps->accuracy();
            }
        }
        std::optional<CoveragePoint> cov;
        if (auto it = coverage_.find(sub); it != coverage_.end()) cov = it->second;
        nodes_[i]->setAccessibleName(pt::q(SubjectStrings::name(lang_, sub)));
        nodes_[i]->setAccessibleDescription(FlightPathModel::nodeVoiceOver(lang_, accuracy, answered, cov));
    }
}

}  // namespace brevanto::app
