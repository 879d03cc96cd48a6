#pragma once
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/design/Motion.h"

namespace brevanto::app {

// How much the round screens move: fully, in their reduced forms (the
// desktop asks for reduced motion), or not at all (motion "off").
enum class RoundMotionLevel { full, reduced, none };
RoundMotionLevel roundMotionLevel();

// The ease-out curve of the round's transitions, 0…1 over 0…1.
double roundEaseOut(double progress);

// Holds the question card and swaps it for the next one: the new card moves
// in from the trailing edge while fading in and the old one leaves towards
// the leading edge while fading out, or both only fade. The cards are laid
// out by hand so they can be moved without a layout pulling them back.
class CardSlot : public QWidget {
    Q_OBJECT
public:
    enum class Swap { instant, fade, slideFade };
    explicit CardSlot(QWidget* parent = nullptr);

    // Takes `card` as the current card; the previous one leaves by `swap`
    // over `seconds` and is deleted afterwards.
    void setCard(QWidget* card, Swap swap, double seconds);
    QWidget* card() const { return card_; }
    QWidget* leaving() const { return old_; }
    bool transitioning() const { return frames_.isActive(); }
    // Eased progress of the running swap (1 when none runs).
    double progress() const;
    // Replaces the clock (tests step time by hand).
    void setClock(MotionClock clock) { clock_ = std::move(clock); }
    // Moves on by one frame at the clock's time (the frame timer calls it).
    void frame();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    void finish();

    QPointer<QWidget> card_;
    QPointer<QWidget> old_;
    QPointer<QGraphicsOpacityEffect> inFx_, outFx_;
    Swap swap_ = Swap::instant;
    double seconds_ = 0;
    double start_ = 0;
    MotionClock clock_;
    QTimer frames_;
};

}  // namespace brevanto::app
