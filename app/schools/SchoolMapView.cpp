/*
 * Draws the map, moves its camera and opens schools. The camera is center_ and scale_; a region
 * asked for waits in pending_ and is turned into those two by applyPending, while pans and zooms
 * change them directly. paintFrame lays dots and the student's position over base_, a cached
 * picture of land and borders that renderBase redraws when its key changes. The pin buttons are
 * real child widgets, so a camera change has to place them again. When a change ends, cameraEnded
 * passes the visible region to onRegionChanged, after a short wait for wheel and pinch.
 */
#include "app/schools/SchoolMapView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/design/Shapes.h"
#include "app/design/Theme.h"
#include "app/schools/MapOutlines.h"
#include "app/schools/SchoolWidgets.h"

namespace brevanto::app {
namespace {
constexpr double kMinScale = 256;        // the whole world about one tile wide
constexpr double kMaxScale = 256 << 17;  // street level
}  // namespace

// Invisible over its dot until focused, then ringed. The mouse goes through to
// the map, which pans and opens dots itself.
class SchoolPinButton : public QAbstractButton {
public:
    explicit SchoolPinButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int side = int(SchoolMapView::kDot + 2 * SchoolMapView::kHitMargin);
        setFixedSize(side, side);
    }
    const FlightSchool* school = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(PalomirThemeColors::accent(), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
};

SchoolMapView::SchoolMapView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(120);
    setMouseTracking(false);
    // Wheel and pinch steps restart this timer, so a burst of them reports its region once, 250 ms
    // after the last.
    wheelEnd_.setSingleShot(true);
    wheelEnd_.setInterval(250);
    connect(&wheelEnd_, &QTimer::timeout, this, &SchoolMapView::cameraEnded);
    setRegion(MapRegion::defaultRegion());
}

void SchoolMapView::setRegion(const MapRegion& region) {
    pending_ = region;
    applyPending();
    update();
    // The fitted region is wider or taller than the one asked for; whoever
    // pins schools needs what is drawn. Without a size yet the first resize tells.
    if (width() > 0 && height() > 0) cameraEnded();
}

// Fits pending_ into the present size. It is left set, so a resize fits the same region again,
// until a pan or zoom drops it.
void SchoolMapView::applyPending() {
    if (!pending_ || width() <= 0 || height() <= 0) return;
    const MapRegion r = *pending_;
    const QPointF nw = MapOutlines::project(r.centerLat + r.latDelta / 2, r.centerLon - r.lonDelta / 2);
    const QPointF se = MapOutlines::project(r.centerLat - r.latDelta / 2, r.centerLon + r.lonDelta / 2);
    const double spanX = std::max(1e-9, r.lonDelta / 360.0);
    const double spanY = std::max(1e-9, se.y() - nw.y());
    // The smaller scale wins, so both spans fit, within the limits. In 800 x 400 points, spans of
    // 0.1 each way give 8000 and 4000; 4000 is used and the width then shows 0.2 of the world.
    scale_ = std::clamp(std::min(width() / spanX, height() / spanY), kMinScale, double(kMaxScale));
    const QPointF c = MapOutlines::project(r.centerLat, r.centerLon);
    // Latitudes stretch towards the poles on this projection, so the middle between the projected
    // edges is not where the centre latitude falls. Centring on that latitude would push one edge
    // out of view.
    center_ = QPointF(c.x(), (nw.y() + se.y()) / 2);
    placePinButtons();
}

MapRegion SchoolMapView::visibleRegion() const {
    if (pending_ && (width() <= 0 || height() <= 0)) return *pending_;
    const double halfW = width() / scale_ / 2, halfH = height() / scale_ / 2;
    // The latitude returned is the mean of these two edges, not the one at center_.y. applyPending
    // rebuilds the edges from mean and delta, so the two methods have to keep to the same
    // convention.
    const double north = MapOutlines::latitudeOf(center_.y() - halfH);
    const double south = MapOutlines::latitudeOf(center_.y() + halfH);
    double lon = MapOutlines::longitudeOf(center_.x());
    lon = std::fmod(lon + 540.0, 360.0) - 180.0;
    return {(north + south) / 2, lon, north - south, std::min(360.0, halfW * 2 * 360.0)};
}

MapRegion SchoolMapView::regionWithOutline(double lat, double lon, double minDelta) {
    const MapOutlines& outlines = MapOutlines::shared();
    // The floor matters: doubling 0 would never get anywhere. From 0.5 the boxes tried are 0.5, 1,
    // 2 and so on to 32; if none holds an outline, delta reaches 64 and is cut to 40.
    double delta = std::max(minDelta, 1e-6);
    for (; delta < 40; delta *= 2) {
        const QPointF nw = MapOutlines::project(lat + delta / 2, lon - delta / 2);
        const QPointF se = MapOutlines::project(lat - delta / 2, lon + delta / 2);
        if (outlines.outlineIn(QRectF(nw, se).normalized())) break;
    }
    delta = std::min(delta, 40.0);
    // The region's middle is the middle of its projected height: north and
    // south are put an equal way from the place on the map, so it sits in the centre.
    const double y = MapOutlines::project(lat, lon).y();
    const double half = (MapOutlines::project(lat - delta / 2, lon).y() - MapOutlines::project(lat + delta / 2, lon).y()) / 2;
    const double north = MapOutlines::latitudeOf(y - half), south = MapOutlines::latitudeOf(y + half);
    return {(north + south) / 2, lon, north - south, delta};
}

// The schools are not copied, so they have to outlive their use as pins, and each one needs lat
// and lon set, since drawing and hit tests dereference both.
void SchoolMapView::setPins(std::vector<const FlightSchool*> pins) {
    pins_ = std::move(pins);
    if (interactive_) {
        // Buttons are kept and handed on in order, not made anew for every
        // pan, so the Tab chain does not churn while the student moves the map.
        while (pinButtons_.size() > pins_.size()) {
            delete pinButtons_.back();
            pinButtons_.pop_back();
        }
        while (pinButtons_.size() < pins_.size()) {
            auto* b = new SchoolPinButton(this);
            // The school is read at click time, because a kept button may stand for another one by
            // then.
            connect(b, &QAbstractButton::clicked, this, [this, b] {
                if (b->school && onOpen) onOpen(*b->school);
            });
            pinButtons_.push_back(b);
        }
        for (std::size_t i = 0; i < pins_.size(); ++i) {
            pinButtons_[i]->school = pins_[i];
            pinButtons_[i]->setAccessibleName(QString::fromStdString(pins_[i]->name));
        }
        placePinButtons();
    }
    update();
}

std::vector<QAbstractButton*> SchoolMapView::pinButtons() const {
    return {pinButtons_.begin(), pinButtons_.end()};
}

void SchoolMapView::placePinButtons() {
    for (auto* b : pinButtons_) {
        const QPointF c = toWidget(*b->school->lat, *b->school->lon);
        const bool inside = c.x() >= 0 && c.y() >= 0 && c.x() <= width() && c.y() <= height();
        b->move(int(std::round(c.x() - b->width() / 2.0)), int(std::round(c.y() - b->height() / 2.0)));
        b->setVisible(inside);
    }
}

void SchoolMapView::setUserPosition(std::optional<Coordinate> position) {
    user_ = position;
    update();
}

// Without interaction the buttons go and mouse input passes to the widget behind. Switching back
// on makes no buttons itself; the next setPins does.
void SchoolMapView::setInteractive(bool interactive) {
    interactive_ = interactive;
    if (!interactive) {
        for (auto* b : pinButtons_) delete b;
        pinButtons_.clear();
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setCursor(interactive ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

QPointF SchoolMapView::toWidget(double lat, double lon) const {
    QPointF w = MapOutlines::project(lat, lon);
    // The copy of the world nearest the centre (across the antimeridian).
    double dx = w.x() - center_.x();
    // With the centre at 0.95 and a place at 0.05, dx is -0.9 and becomes 0.1: just right of the
    // centre, not far to the left. A pin therefore shows once, even when several worlds are in
    // view.
    dx -= std::round(dx);
    return QPointF(width() / 2.0 + dx * scale_, height() / 2.0 + (w.y() - center_.y()) * scale_);
}

const FlightSchool* SchoolMapView::pinAt(const QPointF& pos) const {
    // 6.5 + 8 = 14.5 points around the centre. The first dot found within reach is returned, so
    // where two overlap the upper one wins even if the other is nearer.
    const qreal reach = kDot / 2 + kHitMargin;
    // The dot drawn last lies on top.
    for (auto it = pins_.rbegin(); it != pins_.rend(); ++it) {
        const FlightSchool* s = *it;
        const QPointF c = toWidget(*s->lat, *s->lon);
        if (std::hypot(c.x() - pos.x(), c.y() - pos.y()) <= reach) return s;
    }
    return nullptr;
}

void SchoolMapView::renderBase(qreal dpr) {
    const auto& theme = palomirTheme(this);
    // The key has to hold whatever changes the picture; anything new that the drawing depends on
    // must join it. With 17 digits a double is written without loss, so even the smallest pan
    // gives a new key.
    const QString key = QString("%1x%2@%3/%4,%5/%6/%7/%8")
                            .arg(width())
                            .arg(height())
                            .arg(dpr)
                            .arg(center_.x(), 0, 'g', 17)
                            .arg(center_.y(), 0, 'g', 17)
                            .arg(scale_, 0, 'g', 17)
                            .arg(QString::fromStdString(theme.tokens.id))
                            .arg(cornerRadius_);
    if (key == baseKey_ && !base_.isNull()) return;
    baseKey_ = key;
    baseCenter_ = center_;
    baseScale_ = scale_;
    base_ = QPixmap(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))));
    base_.setDevicePixelRatio(dpr);
    const auto& t = theme.tokens;
    // Water a shade deeper than the land, in every theme.
    const QColor panel = Color(t.panel2), deep = Color(t.lineHi);
    // Water: in light themes the sky's deepest colour a shade darker, else panel2 towards lineHi.
    const QList<QColor> sky = theme.sky();
    const bool skyWater = !t.isDark && sky.size() >= 2;
    const QColor tone = skyWater ? sky.back().darker(112) : deep;
    const qreal k = skyWater ? 0.85 : 0.3;
    const QColor water = QColor::fromRgbF(panel.redF() * (1 - k) + tone.redF() * k, panel.greenF() * (1 - k) + tone.greenF() * k,
                                          panel.blueF() * (1 - k) + tone.blueF() * k);
    base_.fill(Qt::transparent);
    QPainter p(&base_);
    p.setRenderHint(QPainter::Antialiasing);
    // The rounded corners are cut here once, not on every frame.
    p.setClipPath(continuousRoundedRect(QRectF(0, 0, width(), height()), cornerRadius_));
    p.fillRect(QRectF(0, 0, width(), height()), water);
    const MapOutlines& outlines = MapOutlines::shared();
    const QRectF view(center_.x() - width() / scale_ / 2, center_.y() - height() / scale_ / 2, width() / scale_,
                      height() / scale_);
    // The world repeats sideways; draw each copy the view touches.
    for (int copy = int(std::floor(view.left())) - 1; copy <= int(std::floor(view.right())) + 1; ++copy) {
        // One copy more than the view spans is tried on each side, because unwrapped outlines can
        // run past 0 or 1. A view from 0.8 to 1.3 goes through copies -1 to 2.
        p.save();
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale_, scale_);
        p.translate(-center_.x() + copy, -center_.y());
        const QRectF local = view.translated(-copy, 0);
        // The rings go into one path, so with the odd-even rule a ring inside another is left as a
        // hole. Filled one by one, it would be covered.
        QPainterPath land;
        land.setFillRule(Qt::OddEvenFill);
        for (const auto& piece : outlines.land())
            if (piece.bounds.intersects(local)) land.addPath(piece.path);
        p.fillPath(land, Color(t.cardBg));
        // The painter is scaled, so the width is in world units: 1 / scale_ comes out as one point
        // at every zoom.
        QPen border(Color(t.line), 1.0 / scale_);
        border.setCosmetic(false);
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        for (const auto& piece : outlines.borders())
            if (piece.bounds.intersects(local)) p.drawPath(piece.path);
        p.restore();
    }
}

void SchoolMapView::paintFrame(QPainter& p) {
    applyPending();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // While a drag runs the outlines drawn at its start slide along; they are
    // drawn afresh when it ends.
    const bool sliding = pressAt_ && dragged_ && !base_.isNull() && baseScale_ == scale_ &&
                         base_.devicePixelRatio() == dpr;
    if (!sliding) renderBase(dpr);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    if (sliding) {
        // The cut corners move along with the picture, so the frame cuts its own, and panel2 fills
        // the strip the picture has left bare.
        p.setClipPath(continuousRoundedRect(QRectF(rect()), cornerRadius_));
        p.fillRect(rect(), Color(palomirTheme(this).tokens.panel2));
        p.drawPixmap((baseCenter_ - center_) * scale_, base_);
    } else {
        p.drawPixmap(0, 0, base_);
    }
    p.setClipRect(rect());
    // Dots: one cached picture per colour, drawn 300 times at most.
    static QHash<QString, QPixmap> dots;
    auto dot = [&](const QColor& c) -> const QPixmap& {
        const QString k = c.name(QColor::HexArgb) + QString("/%1/%2/%3").arg(dpr).arg(dot_).arg(ring_);
        auto it = dots.find(k);
        if (it != dots.end()) return *it;
        const int side = int(std::ceil((dot_ + 6) * dpr));
        QPixmap pm(side, side);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter d(&pm);
        d.setRenderHint(QPainter::Antialiasing);
        const QPointF mid((dot_ + 6) / 2, (dot_ + 6) / 2);
        d.setPen(Qt::NoPen);
        d.setBrush(QColor(0, 0, 0, int(0.35 * 255 * 0.5)));
        d.drawEllipse(mid + QPointF(0, 1), dot_ / 2 + 1, dot_ / 2 + 1);  // soft shadow, 1 down
        d.setBrush(Qt::white);
        d.drawEllipse(mid, dot_ / 2, dot_ / 2);
        d.setBrush(c);
        d.drawEllipse(mid, dot_ / 2 - ring_, dot_ / 2 - ring_);  // white ring inside the edge
        d.end();
        return *dots.insert(k, pm);
    };
    const qreal half = (dot_ + 6) / 2;
    // Taken by value: the second call may insert and rehash, which would leave a reference from
    // the first dangling.
    const QPixmap atoDot = dot(schoolDotColor("ATO"));
    const QPixmap otherDot = dot(schoolDotColor(""));
    for (const FlightSchool* s : pins_) {
        const QPointF c = toWidget(*s->lat, *s->lon);
        if (c.x() < -half || c.y() < -half || c.x() > width() + half || c.y() > height() + half) continue;
        p.drawPixmap(QPointF(c.x() - half, c.y() - half), s->kind == "ATO" ? atoDot : otherDot);
    }
    if (user_) {
        const QPointF c = toWidget(user_->lat, user_->lon);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0x1E, 0x7C, 0xF2));
        p.drawEllipse(c, 7, 7);
    }
    p.restore();
    p.setPen(QPen(Color(palomirTheme(this).tokens.line), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_ - 0.5));
}

void SchoolMapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p);
}

void SchoolMapView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyPending();
    // applyPending does nothing once the map has been panned or zoomed, so the buttons are moved
    // here for the new middle.
    placePinButtons();
    // A new size shows more or less of the world: the end of a camera change too.
    if (width() > 0 && height() > 0) cameraEnded();
}

void SchoolMapView::panBy(const QPointF& delta) {
    // Otherwise the next frame would fit the old region again and undo the move.
    pending_.reset();
    // Dragging 50 points right at scale 1000 moves the centre 0.05 left. x may run past 0 and 1,
    // as toWidget and renderBase allow for whole worlds; y stops at the map's edges.
    center_ -= delta / scale_;
    center_.setY(std::clamp(center_.y(), 0.0, 1.0));
    placePinButtons();
    update();
}

void SchoolMapView::zoomBy(double factor, const QPointF& around) {
    pending_.reset();
    const double next = std::clamp(scale_ * factor, kMinScale, double(kMaxScale));
    // With off at 100 points and the scale going from 1000 to 2000, the centre moves 0.1 - 0.05 =
    // 0.05 towards the pointer. The shift uses the clamped scale, so at either limit the map stays
    // still, and it has to run before scale_ changes.
    const QPointF off(around.x() - width() / 2.0, around.y() - height() / 2.0);
    // Keep the world point under the pointer where it is.
    center_ += off / scale_ - off / next;
    center_.setY(std::clamp(center_.y(), 0.0, 1.0));
    scale_ = next;
    placePinButtons();
    update();
}

// Calling setRegion from inside onRegionChanged would bring the callback round again, since
// setRegion ends here too.
void SchoolMapView::cameraEnded() {
    if (onRegionChanged) onRegionChanged(visibleRegion());
}

void SchoolMapView::mousePressEvent(QMouseEvent* e) {
    if (!interactive_ || e->button() != Qt::LeftButton) return;
    pressAt_ = e->position();
    lastMove_ = e->position();
    dragged_ = false;
    setCursor(Qt::ClosedHandCursor);
}

void SchoolMapView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressAt_) return;
    // A press that wanders less than 4 points still counts as a click. lastMove_ stays at the
    // press meanwhile, so the first pan makes up the whole distance.
    if (!dragged_ && (e->position() - *pressAt_).manhattanLength() < 4) return;
    dragged_ = true;
    panBy(e->position() - lastMove_);
    lastMove_ = e->position();
}

void SchoolMapView::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressAt_) return;
    pressAt_.reset();
    setCursor(Qt::OpenHandCursor);
    if (dragged_) {
        update();  // outlines for the new place
        cameraEnded();
        return;
    }
    if (const FlightSchool* s = pinAt(e->position()); s && onOpen) onOpen(*s);
}

void SchoolMapView::wheelEvent(QWheelEvent* e) {
    if (!interactive_) return;
    // 120 is one notch: it zooms by 1.25, or by 0.8 the other way, so in and out cancel. Finer
    // wheels give fractions of a step.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    zoomBy(std::pow(1.25, steps), e->position());
    wheelEnd_.start();
}

bool SchoolMapView::event(QEvent* e) {
    if (interactive_ && e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a change, not a total, so 0.05 enlarges by 5 %.
            zoomBy(1.0 + g->value(), g->position());
            wheelEnd_.start();
            return true;
        }
    }
    return QWidget::event(e);
}

}  // namespace brevanto::app
