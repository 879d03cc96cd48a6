#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "app/scenes/SceneMotion.h"
#include "app/scenes/SceneRandom.h"

namespace brevanto::app {

// Transparent overlay: a firework of small spinning squares from the centre each time the trigger
// key takes a new value. Takes no clicks; draws and fires nothing with motion off or under
// reduce motion; ticks only while a burst runs and the overlay is on screen.
class BurstEffect : public QWidget {
    Q_OBJECT
public:
    struct Particle {
        double angle = 0;     // radians
        double distance = 0;  // points
        int stagger = 0;      // ms
        QColor color;
    };
    static const QList<QColor>& defaultPalette();

    explicit BurstEffect(QWidget* parent = nullptr);
    ~BurstEffect() override;

    void setTriggerKey(std::optional<QString> key);
    void setParticlePalette(QList<QColor> palette) { palette_ = std::move(palette); }
    void setParticleCount(int count) { count_ = std::max(0, count); }  // negative counts as none
    void setDurationMs(int ms) { durationMs_ = ms; }
    void setBackgroundMotion(BackgroundMotion motion) { motion_ = motion; }
    // Seeds the particle randomness (tests); bursts are otherwise not reproducible.
    void setRandomForTesting(SceneRandom random) { random_ = random; }

    bool running() const { return startedAtMs_.has_value(); }
    const std::vector<Particle>& particles() const { return particles_; }
    std::optional<QString> lastKey() const { return lastKey_; }

    // Draws the frame at `nowMs` (frame clock milliseconds) on a W × H canvas.
    void paintBurst(QPainter& painter, QSizeF size, double nowMs) const;
    static double nowMs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool active() const;
    void fire(const QString& key);
    void spawnParticles();
    void updateTicking();

    std::optional<QString> triggerKey_, lastKey_;
    QList<QColor> palette_ = defaultPalette();
    int count_ = 28;
    int durationMs_ = 1100;
    BackgroundMotion motion_ = BackgroundMotion::off;
    std::optional<double> startedAtMs_;
    std::vector<Particle> particles_;
    SceneRandom random_;
    bool ticking_ = false;
};

}  // namespace brevanto::app
