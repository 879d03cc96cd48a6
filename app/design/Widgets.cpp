/*
 * Builds a titled card out of child widgets, paints a stat tile, a meter and a sparkline directly
 * with QPainter, lines tiles up in a row, and keeps a coloured band above a view. The painted
 * widgets store plain values and look up theme colours at each paint; their measuring sits in
 * const methods that paintEvent calls, so geometry and drawing agree. The band works differently:
 * it belongs to no layout and repositions itself from the events of the view and of the window it
 * watches.
 */
#include "app/design/Widgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

// --- QVWidgetCard -------------------------------------------------------------------------------

namespace {

// Runs while the base class argument is evaluated, so the two labels go back through pointers to
// members of the card under construction. The eyebrow pointer is cleared first, which gives it a
// defined value when no eyebrow is built.
QWidget* widgetCardBody(const QString& title, const std::optional<QString>& eyebrow, QWidget* content,
                        QWidget* accessory, QVText** titleOut, QVText** eyebrowOut) {
    *eyebrowOut = nullptr;
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    if (eyebrow) {
        auto* e = new QVText(*eyebrow, QVFont::mono(9, QFont::DemiBold), role::softText);
        e->setKerning(2.25);
        e->setUppercase(true);
        titles->addWidget(e);
        *eyebrowOut = e;
    }
    auto* t = new QVText(title, QVTextStyle::headline(QFont::DemiBold), role::text);
    titles->addWidget(t);
    *titleOut = t;
    header->addLayout(titles, 1);
    // The spacer prefers 8 px, but its Expanding policy also lets it shrink to nothing when the
    // header is tight.
    header->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (accessory) header->addWidget(accessory, 0, Qt::AlignTop | Qt::AlignRight);
    // Only here do the labels and the accessory get the body as parent: the nested layouts belong
    // to no widget until they join the outer one.
    v->addLayout(header);
    if (content) v->addWidget(content);
    return body;
}

}  // namespace

// body_ keeps the caller's content, not the wrapper built around it, so it is null for a card that
// has only a header.
QVWidgetCard::QVWidgetCard(const QString& title, std::optional<QString> eyebrow, QWidget* content,
                           QWidget* accessory, QWidget* parent)
    : PalomirCardFrame(widgetCardBody(title, eyebrow, content, accessory, &title_, &eyebrow_), 18, false, parent),
      body_(content),
      accessory_(accessory) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QVWidgetCard::QVWidgetCard(const QString& title, std::optional<QString> eyebrow, QWidget* content)
    : QVWidgetCard(title, std::move(eyebrow), content, nullptr) {}

// --- QVStatTile ---------------------------------------------------------------------------------

namespace {
constexpr qreal kLabelKerning = 1.8, kLabelMinScale = 0.6;
}

QVStatTile::QVStatTile(const QString& value, const QString& label, std::optional<double> trend, QWidget* parent)
    : QWidget(parent), value_(value), label_(label), trend_(trend) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString QVStatTile::arrow() const {
    // NaN needs its own test: it is not greater than 0, so it would otherwise come out as a fall.
    if (!trend_ || *trend_ == 0 || std::isnan(*trend_)) return {};
    return *trend_ > 0 ? QStringLiteral("▲") : QStringLiteral("▼");
}

QColor QVStatTile::arrowColor(const PalomirThemeColors& theme) const {
    // An empty arrow also yields the colour of a fall; paintEvent asks for the colour only when
    // there is an arrow to draw.
    return Color(arrow() == QStringLiteral("▲") ? theme.tokens.correctBg : theme.tokens.wrongBg);
}

QFont QVStatTile::labelFont() const {
    return QVFont::tracked(QVFont::mono(9, QFont::DemiBold), kLabelKerning);
}

qreal QVStatTile::labelScale(qreal width) const {
    // Measured in upper case because that is what gets painted, and the case change alters the
    // width.
    const qreal natural = QFontMetricsF(labelFont()).horizontalAdvance(label_.toUpper());
    if (natural <= width || natural <= 0) return 1;
    // A caption 200 wide in a width of 150 gets 0.75; in a width of 100 it would need 0.5 and is
    // held at 0.6.
    return std::max(kLabelMinScale, width / natural);
}

QString QVStatTile::labelText(qreal width) const {
    // The text is cut in unscaled units, since the painter scales it afterwards. At 0.75, 150
    // becomes 200 and a caption of 200 fits whole; at 0.6, 100 becomes about 167 and the same
    // caption is elided.
    return QFontMetricsF(labelFont()).elidedText(label_.toUpper(), Qt::ElideRight, width / labelScale(width));
}

QSize QVStatTile::sizeHint() const {
    const QFontMetricsF vm(QVFont::display(24)), am(QVFont::mono(9, QFont::DemiBold)), lm(labelFont());
    // The gap of 4 before the arrow, like the 2 between the lines below, must match paintEvent.
    const qreal first = vm.horizontalAdvance(value_) + (arrow().isEmpty() ? 0 : 4 + am.horizontalAdvance(arrow()));
    return QSize(int(std::ceil(std::max(first, lm.horizontalAdvance(label_.toUpper())))),
                 int(std::ceil(vm.height() + 2 + lm.height())));
}

// A minimum width of 0 lets a layout squeeze the tile, and the caption then adapts through its
// scale and elision. The height stays that of the unscaled caption.
QSize QVStatTile::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void QVStatTile::paintEvent(QPaintEvent*) {
    const PalomirThemeColors& theme = palomirTheme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont vf = QVFont::display(24), af = QVFont::mono(9, QFont::DemiBold), lf = labelFont();
    const QFontMetricsF vm(vf), am(af), lm(lf);
    const qreal baseline = vm.ascent();
    p.setFont(vf);
    p.setPen(Color(theme.tokens.text));
    p.drawText(QPointF(0, baseline), value_);
    if (!arrow().isEmpty()) {
        p.setFont(af);
        p.setPen(arrowColor(theme));
        p.drawText(QPointF(vm.horizontalAdvance(value_) + 4, baseline), arrow());
    }
    const qreal w = width();
    const qreal s = labelScale(w);
    const qreal top = vm.height() + 2;
    p.save();
    p.translate(0, top + (lm.height() - lm.height() * s));  // shrink toward the baseline
    p.scale(s, s);
    p.setFont(lf);
    p.setPen(Color(theme.tokens.softText));
    p.drawText(QPointF(0, lm.ascent()), labelText(w));
    p.restore();
}

// --- QVStatRow ----------------------------------------------------------------------------------

QVStatRow::QVStatRow(const QList<QWidget*>& tiles, QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    for (QWidget* t : tiles) addTile(t);
}

// With only a vertical alignment the tile fills the width of its share but keeps its preferred
// height, centred in the row.
void QVStatRow::addTile(QWidget* tile) { layout_->addWidget(tile, 1, Qt::AlignVCenter); }

// --- QVMeter ------------------------------------------------------------------------------------

QVMeter::QVMeter(double progress, qreal height, QWidget* parent) : QWidget(parent), progress_(progress), height_(height) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up so that a fractional height is not cut off; painting still uses the exact value.
    setFixedHeight(int(std::ceil(height)));
}

void QVMeter::setProgress(double progress) {
    // Stored as given, so progress() returns the raw value; the limits apply only in fillWidth().
    progress_ = progress;
    update();
}

qreal QVMeter::fillWidth(qreal width) const {
    // std::clamp passes NaN through, so it is turned into an empty bar first. A progress of 1.3
    // fills the whole width, -0.2 none of it.
    const double p = std::isnan(progress_) ? 0 : std::clamp(progress_, 0.0, 1.0);
    return width * p;
}

void QVMeter::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height_);
    p.fillPath(capsule(r), Color(t.line));
    const qreal fw = fillWidth(r.width());
    if (fw > 0) p.fillPath(capsule(QRectF(0, 0, fw, height_)), Color(t.accent));
}

// --- QVSparkline --------------------------------------------------------------------------------

QVSparkline::QVSparkline(std::vector<double> values, qreal height, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), height_(height) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
}

// Values 0, 5, 10 in a 100 by 20 area give the points (0, 20), (50, 10) and (100, 0): y is flipped
// because it grows downward. No values give an empty path.
QPainterPath QVSparkline::path(qreal W, qreal H) const {
    QPainterPath path;
    double top = values_.empty() ? 1 : *std::max_element(values_.begin(), values_.end());
    // Keeps the division below defined: a series of zeros becomes a flat line along the bottom.
    if (top <= 0.0001) top = 0.0001;
    const size_t n = values_.size();
    for (size_t i = 0; i < n; ++i) {
        // A single value would divide 0 by 0 here.
        const qreal x = n == 1 ? 0 : W * qreal(i) / qreal(n - 1);
        const QPointF pt(x, H - values_[i] / top * H);
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    return path;
}

void QVSparkline::paintEvent(QPaintEvent*) {
    if (values_.size() < 2) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Color(palomirTheme(this).tokens.accent), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.strokePath(path(width(), height_), pen);
}

// --- statusBarScrim -----------------------------------------------------------------------------

namespace {

// A child of the view's window that sits in no layout. Both watched widgets are held by QPointer,
// because either can be destroyed while the band still exists.
class StatusBarScrim : public QWidget {
public:
    StatusBarScrim(QWidget* view, const QColor& color) : QWidget(view->window()), view_(view), color_(color) {
        setObjectName(QStringLiteral("statusBarScrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        // The band's parent is the window, so the end of the view alone would not delete it.
        connect(view, &QObject::destroyed, this, &QObject::deleteLater);
        follow();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::LayoutRequest:
            // A view that changes parent may land in another window, and follow() then moves the
            // band there.
            case QEvent::ParentChange:
                follow();
                break;
            default:
                break;
        }
        // The filter only observes; returning true would keep these events from the view or the
        // window.
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color_);
    }

private:
    // The band lives in the view's top-level window, never inside the view: a scrim made
    // before the view was placed would otherwise sit on the view's own first rows.
    void follow() {
        // The view can already be gone while the deferred deletion of the band is still due.
        if (!view_) return;
        QWidget* win = view_->window();
        // A view that is its own window has nothing above it to cover; the band stays hidden until
        // the view is placed in another one.
        if (win == view_ || win == this) {
            hide();
            return;
        }
        if (parentWidget() != win) {
            // Without this the former window's events would go on triggering follow().
            if (watched_) watched_->removeEventFilter(this);
            // setParent() hides the widget; setVisible() at the end brings it back if there is a
            // band to show.
            setParent(win);
            win->installEventFilter(this);
            watched_ = win;
        } else if (watched_ != win) {
            // Reached on the first call: the constructor has already set this window as parent,
            // but not yet watched it.
            win->installEventFilter(this);
            watched_ = win;
        }
        // The window's own bars (menu bar, tool bars) stay visible: the band starts below them.
        int bandTop = 0;
        if (auto* main = qobject_cast<QMainWindow*>(win); main && main->centralWidget())
            bandTop = main->centralWidget()->mapTo(win, QPoint(0, 0)).y();
        const QPoint top = view_->mapTo(win, QPoint(0, 0));
        // A central widget at y 24 and a view at y 64 give a band 40 high from 24 down. A view
        // starting at or above 24 gives 0, which hides the band.
        const int h = std::max(0, top.y() - bandTop);
        setGeometry(top.x(), bandTop, view_->width(), h);
        setVisible(view_->isVisible() && h > 0);
        // Repeated on each pass, since siblings added later are stacked above the band.
        raise();
    }

    QPointer<QWidget> view_;
    QPointer<QWidget> watched_;
    QColor color_;
};

}  // namespace

QWidget* statusBarScrim(QWidget* view, const QColor& color) {
    if (!view) return nullptr;
    return new StatusBarScrim(view, color);
}

}  // namespace brevanto::app
