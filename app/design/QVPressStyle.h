#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <functional>

#include "app/design/Motion.h"
#include "app/design/Theme.h"

namespace brevanto::app {

// Press feedback of the app's buttons: the label shrinks to `scale` and dims to 0.86 while pressed
// (spring, response 0.15 s); under reduce motion it only dims. Hovering brightens by 0.035 (0.12 s
// ease-out), also under reduce motion.
struct QVPressStyle {
    bool reduceMotion = false;  // filled from the desktop setting, never by the caller
    qreal scale = 0.97;

    explicit QVPressStyle(qreal scale = 0.97);

    qreal labelScale(bool pressed) const { return (!reduceMotion && pressed) ? scale : 1.0; }
    static qreal labelOpacity(bool pressed) { return pressed ? 0.86 : 1.0; }
    static qreal hoverBrightness(bool hovering) { return hovering ? 0.035 : 0.0; }

    static constexpr double kSpringResponse = 0.15;
    static constexpr double kHoverSeconds = 0.12;
};

// A button drawn with QVPressStyle. Its label is painted by paintLabel (override it, or give a
// label painter); the press scale, dimming and hover brightening apply to everything it paints.
class QVButton : public QAbstractButton {
    Q_OBJECT
public:
    using LabelPainter = std::function<void(QPainter&, const QRectF&, const PalomirThemeColors&)>;

    explicit QVButton(QWidget* parent = nullptr, qreal pressScale = 0.97);

    void setLabelPainter(LabelPainter painter);
    const QVPressStyle& pressStyle() const { return style_; }

    // What is on screen now (for tests and for subclasses that draw extra layers).
    qreal currentScale() const;
    qreal currentOpacity() const;
    qreal currentBrightness() const;
    bool hovering() const { return hovering_; }
    bool animating() const { return frameTimer_.isActive(); }

    void setMotionClock(MotionClock clock);
    // Advances the animation to the clock's time (the frame timer calls it).
    void tick();

    QSize sizeHint() const override;

    // Where the keyboard is: the theme's accent text colour, 2 points wide,
    // just inside `r`. Every button shows it while the keyboard's focus is on
    // it (a click's focus shows none), unless it draws a ring of its own.
    static void paintFocusRing(QPainter& p, const QRectF& r, qreal radius, const QColor& color);
    bool showsFocusRing() const { return keyboardFocused() && !ownFocusRing_; }
    // Whether the focus is here and came by the keyboard: where a button that
    // draws its own ring draws it.
    bool keyboardFocused() const { return hasFocus() && keyboardFocus_; }

protected:
    virtual void paintLabel(QPainter& painter, const QRectF& rect, const PalomirThemeColors& theme);
    // For buttons whose label draws the ring itself.
    void setOwnFocusRing(bool own) { ownFocusRing_ = own; }
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void setPressed(bool pressed);
    void setHovering(bool hovering);
    void startFrames();
    void paintPressed(QPaintEvent*);

    QVPressStyle style_;
    LabelPainter labelPainter_;
    MotionClock clock_;
    AnimatedValue scale_;
    AnimatedValue opacity_;
    AnimatedValue brightness_;
    bool hovering_ = false;
    bool keyboardFocus_ = false;
    bool ownFocusRing_ = false;
    QTimer frameTimer_;
};

}  // namespace brevanto::app
