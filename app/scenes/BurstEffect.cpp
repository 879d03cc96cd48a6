/*
 * Fires a burst when a new trigger key meets a visible, animated overlay, then paints it from
 * elapsed time alone. fire() stores the key, spawns the particles and stamps the start; every
 * later position follows from that stamp and the frame clock. updateTicking() ties the clock
 * subscription to visibility, motion and a running burst, so it is called after each change of
 * visibility or start time.
 */
#include "app/scenes/BurstEffect.h"

#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "app/design/ReduceMotion.h"
#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

const QList<QColor>& BurstEffect::defaultPalette() {
    static const QList<QColor> palette{rgb(0.941, 0.753, 0.251), rgb(0.824, 0.290, 0.180), rgb(0.122, 0.659, 0.565),
                                       rgb(0.227, 0.416, 0.784), rgb(0.541, 0.290, 0.784), rgb(0.910, 0.565, 0.125)};
    return palette;
}

BurstEffect::BurstEffect(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&SceneFrameClock::instance(), &SceneFrameClock::frame, this, [this](double) {
        // The shared clock's signal names no subscriber, so ticking_ decides whether this overlay
        // repaints.
        if (ticking_) update();
    });
}

BurstEffect::~BurstEffect() { SceneFrameClock::instance().unsubscribe(this); }

double BurstEffect::nowMs() { return SceneFrameClock::instance().now() * 1000.0; }

bool BurstEffect::active() const { return sceneAnimates(motion_, ReduceMotion::enabled()); }

// A key set while hidden waits for showEvent(). Clearing the key keeps lastKey_, so A, none, A
// fires once only.
void BurstEffect::setTriggerKey(std::optional<QString> key) {
    if (key == triggerKey_) return;
    triggerKey_ = std::move(key);
    if (isVisible() && active() && triggerKey_ && triggerKey_ != lastKey_) fire(*triggerKey_);
}

void BurstEffect::showEvent(QShowEvent*) {
    if (active() && triggerKey_ && triggerKey_ != lastKey_) fire(*triggerKey_);
    updateTicking();
}

void BurstEffect::hideEvent(QHideEvent*) { updateTicking(); }

void BurstEffect::updateTicking() {
    const bool want = isVisible() && startedAtMs_.has_value() && active();
    if (want == ticking_) return;
    ticking_ = want;
    if (want) SceneFrameClock::instance().subscribe(this);
    else SceneFrameClock::instance().unsubscribe(this);
}

void BurstEffect::spawnParticles() {
    std::vector<Particle> out;
    out.reserve(std::size_t(count_));
    for (int i = 0; i < count_; ++i) {
        Particle p;
        // Spreads the directions evenly: 4 particles point to 0, 90, 180 and 270 degrees.
        p.angle = double(i) / count_ * 2 * std::numbers::pi;
        p.distance = random_.nextDouble(200, 400);
        p.stagger = int(random_.nextInt(0, 80));
        p.color = palette_.isEmpty() ? QColor(Qt::yellow) : palette_[int(random_.nextBelow(std::uint64_t(palette_.size())))];
        out.push_back(p);
    }
    particles_ = std::move(out);
}

void BurstEffect::fire(const QString& key) {
    lastKey_ = key;
    spawnParticles();
    const double started = nowMs();
    startedAtMs_ = started;
    updateTicking();
    // The 60 ms margin lets the last frame pass first. An older timer finds a different start
    // stamp after a refire and leaves the new burst alone.
    QTimer::singleShot(std::max(0, durationMs_ + 60), this, [this, started] {
        if (startedAtMs_ == started) {
            startedAtMs_.reset();
            updateTicking();
            update();
        }
    });
    update();
}

void BurstEffect::paintBurst(QPainter& p, QSizeF size, double now) const {
    if (!startedAtMs_) return;
    const double e = now - *startedAtMs_;
    if (e > durationMs_) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform base = p.transform();
    const double cx = size.width() / 2, cy = size.height() / 2;
    for (const Particle& part : particles_) {
        if (e - part.stagger <= 0) continue;
        // All particles finish together despite their stagger: at 590 ms of 1100, a stagger of 80
        // gives 510 / 1020 = 0.5, so half the distance, half opacity and one full turn. The checks
        // above ensure stagger < e <= durationMs_, which keeps the divisor positive.
        const double t = std::min(1.0, (e - part.stagger) / double(durationMs_ - part.stagger));
        const double opacity = std::clamp(1 - t, 0.0, 1.0);
        if (opacity <= 0) continue;
        // Starts from the painter's own transform each time, so particles don't inherit each
        // other's offset and spin.
        QTransform m = base;
        m.translate(cx + std::cos(part.angle) * part.distance * t, cy + std::sin(part.angle) * part.distance * t);
        m.rotate(t * 720);
        p.setTransform(m);
        p.fillRect(QRectF(-5, -5, 10, 10), withOpacity(part.color, opacity));
    }
    p.setTransform(base);
}

void BurstEffect::paintEvent(QPaintEvent*) {
    if (!active() || !startedAtMs_) return;
    QPainter p(this);
    paintBurst(p, size(), nowMs());
}

}  // namespace brevanto::app
