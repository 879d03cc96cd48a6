#pragma once
#include <QTimer>
#include <QWidget>

#include <optional>

#include "app/design/Motion.h"

namespace brevanto::app {

// The mascot's speech bubble: the text it is given in a capsule; comes,
// changes and goes with a short spring unless motion is off or reduced.
class MascotBubble : public QWidget {
    Q_OBJECT
public:
    explicit MascotBubble(std::optional<QString> message, QWidget* parent = nullptr);
    void setMessage(std::optional<QString> message);
    const std::optional<QString>& message() const { return message_; }
    // Whether changes animate: motion calm or lively and no reduce motion.
    static bool animates();
    // The scale the host's own entry transition starts from (1: none); it
    // runs with the bubble's spring, about the same centre, with its own fade.
    void setEntryScale(qreal from);
    // How the bubble is drawn now: its scale about its centre and its opacity.
    qreal shownScale() const;
    qreal shownOpacity() const;
    // Replaces the clock (tests step time by hand).
    void setClock(MotionClock clock) { clock_ = std::move(clock); }

    QSize sizeHint() const override;
    // The size the bubble takes for `text`.
    static QSize sizeFor(const QString& text);
signals:
    // The bubble has finished leaving and takes no room any more.
    void gone();

public:
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> message_;
    QString drawn_;  // text on screen (kept while the bubble leaves)
    MotionClock clock_;
    AnimatedValue presence_;  // 0 gone … 1 shown
    qreal entryScale_ = 1;
    QTimer frames_;
};

}  // namespace brevanto::app
