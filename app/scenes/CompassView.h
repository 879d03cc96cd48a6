#pragma once

#include <QWidget>

#include "app/design/Motion.h"
#include "app/design/Theme.h"
#include "app/scenes/SceneMotion.h"

namespace brevanto::app {

// A 96-point decorative compass; the needle turns 60° clockwise per index step, eased over
// 0.5 s when motion is on.
class CompassView : public QWidget {
    Q_OBJECT
public:
    explicit CompassView(QWidget* parent = nullptr);
    ~CompassView() override;

    void setHeadingFromIndex(int index);
    int headingFromIndex() const { return index_; }
    void setBackgroundMotion(BackgroundMotion motion) { motion_ = motion; }
    double displayedHeading() const;

    static void paintCompass(QPainter& painter, QSizeF size, double headingDegrees, const PalomirThemeColors& theme);
    // Its two layers: ring, ticks and letters; the needle and its hub.
    static void paintDial(QPainter& painter, QSizeF size, const PalomirThemeColors& theme);
    static void paintNeedle(QPainter& painter, QSizeF size, double headingDegrees, const PalomirThemeColors& theme);
    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int index_ = 0;
    BackgroundMotion motion_ = BackgroundMotion::off;
    AnimatedValue heading_{AnimatedValue::Kind::EaseOut, 0.5, 0};
};

}  // namespace brevanto::app
